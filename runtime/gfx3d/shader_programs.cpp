#include "runtime/gfx3d/shader_programs.h"

#include <string>

#include "runtime/files/byte_reader.h"
#include "runtime/files/data_pack.h"
#include "runtime/files/file_source.h"
#include "runtime/files/files_state.h"
#include "runtime/gfx3d/renderer3d.h"
#include "runtime/gfx3d/scene_state.h"
#include "runtime/host/debug_log.h"
#include "runtime/host/renderer.h"
#include "runtime/platform/gl_shaders.h"

namespace {

ShaderTable* Table() {
    Virazuze3D* renderer3D = Renderer3D();
    return renderer3D != nullptr ? renderer3D->shaders : nullptr;
}

// The table exists and the context takes shader programs.
bool ShadersOffered() {
    const OpenGLVirazuze* renderer = Renderer();
    return Table() != nullptr && renderer->context != nullptr && renderer->gl.shaderObjects;
}

void Send(ShaderSink sink, const char* text) {
    if (sink != nullptr) sink(text);
}

void Send(ShaderSink sink, TextView text) {
    if (sink == nullptr) return;
    const BasicString copy = StringConcat(text, "");  // zero-terminated
    sink(copy.text);
}

void DeleteObjects(const ShaderEntry& entry) {
    PlatformGLDeleteProgram(entry.program);
    PlatformGLDeleteShader(entry.vertexShader);
    PlatformGLDeleteShader(entry.fragmentShader);
}

// The whole file, from disk or the data pack, without a leading UTF-8
// byte-order mark (the GLSL compiler refuses it). False when it cannot be read.
bool ReadShaderFile(TextView name, std::string& text) {
    BasicString resolved;
    FileBytes file;
    if (!LoadWholeFile(Files().generalResolver, name, resolved, true) || !ReadFileBytes(resolved, file)) return false;
    text.assign(reinterpret_cast<const char*>(file.data), static_cast<size_t>(file.size));
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return true;
}

// Reads, compiles and checks one shader into shader; false after telling the
// sink why (the compile log first), with any object made left in shader.
bool BuildShader(GLShaderStage stage, TextView file, uint32_t& shader, ShaderSink sink) {
    const char* failed = stage == GLShaderStage::Vertex ? "vertex shader failed" : "fragment shader failed";
    std::string text;
    if (!ReadShaderFile(file, text)) {
        // An unreadable file is not compiled as an empty source: say which file.
        Send(sink, "cannot read shader file:");
        Send(sink, file);
        Send(sink, failed);
        return false;
    }
    shader = PlatformGLCreateShader(stage);
    PlatformGLShaderSource(shader, text.data(), static_cast<int32_t>(text.size()));
    if (PlatformGLCompileShader(shader)) return true;
    if (sink != nullptr) {
        const std::string log = PlatformGLShaderLog(shader);
        if (!log.empty()) sink(log.c_str());
    }
    Send(sink, failed);
    return false;
}

bool BuildProgram(ShaderEntry& made, TextView vertexFile, TextView fragmentFile, ShaderSink sink) {
    if (vertexFile.length > 0 && !BuildShader(GLShaderStage::Vertex, vertexFile, made.vertexShader, sink)) {
        return false;
    }
    if (fragmentFile.length > 0 && !BuildShader(GLShaderStage::Fragment, fragmentFile, made.fragmentShader, sink)) {
        return false;
    }
    made.program = PlatformGLCreateProgram();
    if (made.vertexShader != 0) PlatformGLAttachShader(made.program, made.vertexShader);
    if (made.fragmentShader != 0) PlatformGLAttachShader(made.program, made.fragmentShader);
    if (PlatformGLLinkProgram(made.program)) return true;
    if (sink != nullptr) {
        const std::string log = PlatformGLProgramLog(made.program);
        if (!log.empty()) sink(log.c_str());
    }
    Send(sink, "link shader failed");
    return false;
}

// The current program's GL name; 0 while the fixed-function pipeline is on
// (a current number whose entry is empty included).
uint32_t CurrentProgram() {
    const ShaderTable* table = Table();
    if (table == nullptr || table->current < 0 || table->current >= kShaderCount) return 0;
    return table->entries[table->current].program;
}

// The uniform or attribute location of the current program; -1 (after
// telling the sink) when the program does not use the name, or without a
// current program (then silently).
int32_t Location(TextView name, bool attribute, ShaderSink sink) {
    const uint32_t program = CurrentProgram();
    if (program == 0) return -1;
    const BasicString copy = StringConcat(name, "");  // zero-terminated
    const int32_t location = attribute ? PlatformGLAttributeLocation(program, copy.text)
                                       : PlatformGLUniformLocation(program, copy.text);
    if (location < 0) {
        Send(sink, attribute ? "undefined attrib:" : "undefined uniform:");
        Send(sink, copy.text);
    }
    return location;
}

}  // namespace

void ShaderMessage(const char* text) {
    if (!Scene().debug3D) return;
    const BasicString line = StringConcat(text, "\n");
    DebugOutput(line.text);
}

void StartShaders() {
    Virazuze3D* renderer3D = Renderer3D();
    if (renderer3D != nullptr && renderer3D->shaders == nullptr) renderer3D->shaders = new ShaderTable();
}

void ReleaseShaders() {
    Virazuze3D* renderer3D = Renderer3D();
    if (renderer3D == nullptr || renderer3D->shaders == nullptr) return;
    if (ShadersOffered()) {
        PlatformGLUseProgram(0);
        for (const ShaderEntry& entry : renderer3D->shaders->entries) DeleteObjects(entry);
    }
    delete renderer3D->shaders;
    renderer3D->shaders = nullptr;
}

const ShaderTable* Shaders() { return Table(); }

bool ShaderLoad(int32_t number, TextView vertexFile, TextView fragmentFile, ShaderSink sink) {
    if (number < 0 || number >= kShaderCount) return false;
    if (!ShadersOffered()) {
        Send(sink, "No OpenGL 2.0 Shader Support");
        return false;
    }
    ShaderTable& table = *Table();
    ShaderEntry& entry = table.entries[number];
    // The current program is left first, so that deleting it frees it now and
    // the number never names a program the GL no longer runs.
    const bool current = table.current == number;
    if (current) PlatformGLUseProgram(0);
    DeleteObjects(entry);
    entry = ShaderEntry{};

    ShaderEntry made;
    if (!BuildProgram(made, vertexFile, fragmentFile, sink)) {
        DeleteObjects(made);  // a failed load keeps nothing
        if (current) table.current = -1;
        return false;
    }
    entry = made;
    if (current) PlatformGLUseProgram(entry.program);
    return true;
}

void ShaderUse(int32_t number) {
    if (!ShadersOffered()) return;
    ShaderTable& table = *Table();
    if (number >= 0 && number < kShaderCount) {
        table.current = number;
        PlatformGLUseProgram(table.entries[number].program);
    } else {
        table.current = -1;
        PlatformGLUseProgram(0);
    }
}

void ShaderSetFloat(TextView name, float value, ShaderSink sink) {
    const int32_t location = Location(name, false, sink);
    if (location >= 0) PlatformGLUniformFloat(location, value);
}

void ShaderSetInt(TextView name, int32_t value, ShaderSink sink) {
    const int32_t location = Location(name, false, sink);
    if (location >= 0) PlatformGLUniformInt(location, value);
}

void ShaderSetAttribute(TextView name, float value, ShaderSink sink) {
    const int32_t location = Location(name, true, sink);
    if (location >= 0) PlatformGLVertexAttributeFloat(location, value);
}

void ShaderSelectTextureUnits(ShaderSink sink) {
    if (CurrentProgram() == 0) return;
    ShaderSetInt("TextureID1", 0, sink);
    ShaderSetInt("TextureID2", 1, sink);
}
