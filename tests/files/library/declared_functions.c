/* A shared library that the binding tests declare functions from. */
int mz_declared_add(int a, int b) { return a + b; }
