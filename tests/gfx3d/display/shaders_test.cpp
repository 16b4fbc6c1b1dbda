// Shader programs as the user sees them: each test runs a program in a
// forked child that loads shaders, draws rectangles with the 2D primitives
// while one is current or none is, and shows the frame; the test reads the
// window back from the X server. The messages of the commands go to standard
// output through the test's own sink.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gfx2d/display/frame_fixture.h"
#include "runtime/files/data_pack.h"
#include "runtime/gfx2d/primitives.h"
#include "runtime/gfx3d/shader_programs.h"
#include "runtime/host/renderer.h"
#include "runtime/platform/gl_shaders.h"
#include "tools/mzpack/pack_writer.h"

namespace {

constexpr const char* kPassVertex = "#version 110\nvoid main() { gl_Position = ftransform(); }\n";
// The colour of two uniforms: red and green as set, blue 0.2 (51).
constexpr const char* kUniformFragment =
    "#version 110\nuniform float Red;\nuniform float Green;\n"
    "void main() { gl_FragColor = vec4(Red, Green, 0.2, 1.0); }\n";

std::string Constant(const char* rgb) {
    return std::string("#version 110\nvoid main() { gl_FragColor = vec4(") + rgb + ", 1.0); }\n";
}

// The test's sink: each message between STX and ETX, so that logs of several
// lines stay one message.
void Print(const char* text) { std::printf("\x02%s\x03", text); }
// A note of the program's own among the messages.
template <typename... Values>
void Note(const char* format, Values... values) {
    char text[200];
    std::snprintf(text, sizeof text, format, values...);
    Print(text);
}

void White(int x) { DrawFilledRect(x, 0, 20, 20, kWhite); }

class ShadersTest : public FrameTest {
protected:

    // Rectangles of 20 x 20 along the top, one colour each (0xRRGGBB).
    static Canvas Row(const std::vector<uint32_t>& colours) {
        Canvas canvas;
        for (size_t i = 0; i < colours.size(); ++i) {
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 20; ++x) canvas.Put(static_cast<int>(i) * 20 + x, y, colours[i]);
            }
        }
        return canvas;
    }

    // The messages in order, each followed by a line end.
    std::string Messages() const {
        std::string messages;
        size_t at = 0;
        while ((at = output_.find('\x02', at)) != std::string::npos) {
            const size_t end = output_.find('\x03', at);
            if (end == std::string::npos) break;
            messages += output_.substr(at + 1, end - at - 1) + "\n";
            at = end;
        }
        return messages;
    }
};

constexpr uint32_t kShaderColour = 0xFF9933;  // red 1, green 0.6, blue 0.2

TEST_F(ShadersTest, AProgramColoursWhatIsDrawnWhileItIsCurrent) {
    WriteTestFile("pass.vert", kPassVertex);
    WriteTestFile("uniform.frag", kUniformFragment);
    const auto shown = Render([] {
        White(0);  // the fixed-function pipeline
        const bool loaded = ShaderLoad(3, InTestFolder("pass.vert"), InTestFolder("uniform.frag"), Print);
        ShaderUse(3);
        ShaderSetFloat("Red", 1, Print);
        ShaderSetFloat("Green", 0.6f, Print);
        White(20);
        ShaderUse(-1);
        White(40);
        ShaderUse(3);  // the uniforms stay set in the program
        White(60);
        ShaderUse(255);
        White(80);
        ShaderUse(3);
        // Numbers outside the table load nothing and touch nothing: 3 stays current.
        const bool outside = ShaderLoad(255, InTestFolder("pass.vert"), InTestFolder("uniform.frag"), Print) ||
                             ShaderLoad(-1, InTestFolder("pass.vert"), InTestFolder("uniform.frag"), Print);
        ShaderSetFloat("Red", 0, Print);
        White(100);
        ShaderUse(-1);
        const ShaderEntry& entry = Shaders()->entries[3];
        std::printf("loaded %d outside %d objects %d %d %d current %d\n", loaded ? 1 : 0, outside ? 1 : 0,
                    PlatformGLIsProgram(entry.program) ? 1 : 0, PlatformGLIsShader(entry.vertexShader) ? 1 : 0,
                    PlatformGLIsShader(entry.fragmentShader) ? 1 : 0, Shaders()->current);
    });
    EXPECT_NE(output_.find("loaded 1 outside 0 objects 1 1 1 current -1\n"), std::string::npos) << output_;
    EXPECT_EQ(Messages(), "");
    ExpectImage(shown, Row({0xFFFFFF, kShaderColour, 0xFFFFFF, kShaderColour, 0xFFFFFF, 0x009933}));
}

TEST_F(ShadersTest, FailuresSendTheLogThenWhatFailedAndKeepNothing) {
    WriteTestFile("pass.vert", kPassVertex);
    WriteTestFile("red.frag", Constant("1.0, 0.0, 0.0"));
    WriteTestFile("bad.vert", "#version 110\nvoid main() { gl_Position = undeclaredThing; }\n");
    WriteTestFile("bad.frag", "#version 110\nvoid main() { gl_FragColor = undeclaredThing; }\n");
    // A varying that the vertex shader never writes: each compiles, the link fails.
    WriteTestFile("varying.frag", "#version 110\nvarying vec3 Tint;\nvoid main() { gl_FragColor = vec4(Tint, 1.0); }\n");
    const auto shown = Render([] {
        ShaderLoad(5, InTestFolder("pass.vert"), InTestFolder("red.frag"), Print);
        // Objects made after this one get higher names: none of them may live on.
        const uint32_t probe = PlatformGLCreateShader(GLShaderStage::Vertex);
        const char* pairs[][2] = {{"bad.vert", "red.frag"},
                                  {"pass.vert", "bad.frag"},
                                  {"pass.vert", "varying.frag"},
                                  {"missing.vert", "red.frag"},
                                  {"pass.vert", "missing.frag"}};
        for (const auto& pair : pairs) {
            Note("load %s %s", pair[0], pair[1]);
            const bool loaded = ShaderLoad(5, InTestFolder(pair[0]), InTestFolder(pair[1]), Print);
            const ShaderEntry& entry = Shaders()->entries[5];
            std::printf("loaded %d entry %u %u %u\n", loaded ? 1 : 0, entry.program, entry.vertexShader,
                        entry.fragmentShader);
        }
        int left = 0;
        for (uint32_t name = probe + 1; name < probe + 16; ++name) {
            left += PlatformGLIsShader(name) || PlatformGLIsProgram(name) ? 1 : 0;
        }
        PlatformGLDeleteShader(probe);
        std::printf("objects left %d\n", left);
        ShaderUse(5);  // an empty entry: the fixed-function pipeline
        ShaderSetFloat("Red", 1, Print);
        White(0);
        ShaderUse(-1);
    });
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(output_.find("loaded 0 entry 0 0 0\n"), std::string::npos) << output_;
    }
    EXPECT_NE(output_.find("objects left 0\n"), std::string::npos) << output_;
    const std::string messages = Messages();
    // The compiler's and linker's logs name the problem; the message saying
    // which shader (or the link) failed follows.
    const auto expectFailure = [&](const std::string& load, const std::string& logHolds, const std::string& failed) {
        const size_t start = messages.find("load " + load + "\n");
        ASSERT_NE(start, std::string::npos) << messages;
        const size_t next = messages.find("load ", start + 5);
        const std::string own = messages.substr(start, next == std::string::npos ? std::string::npos : next - start);
        const size_t log = own.find(logHolds);
        EXPECT_NE(log, std::string::npos) << own;
        EXPECT_LT(log, own.find(failed + "\n")) << own;
        EXPECT_EQ(own.substr(own.size() - failed.size() - 1), failed + "\n") << own;
    };
    expectFailure("bad.vert red.frag", "undeclaredThing", "vertex shader failed");
    expectFailure("pass.vert bad.frag", "undeclaredThing", "fragment shader failed");
    expectFailure("pass.vert varying.frag", "Tint", "link shader failed");
    const std::string missingVertex = std::string(InTestFolder("missing.vert").View());
    const std::string missingFragment = std::string(InTestFolder("missing.frag").View());
    EXPECT_NE(messages.find("load missing.vert red.frag\ncannot read shader file:\n" + missingVertex +
                            "\nvertex shader failed\nload"),
              std::string::npos)
        << messages;
    EXPECT_TRUE(messages.ends_with("load pass.vert missing.frag\ncannot read shader file:\n" + missingFragment +
                                   "\nfragment shader failed\n"))
        << messages;
    ExpectImage(shown, Row({0xFFFFFF}));
}

TEST_F(ShadersTest, FragmentOnlyByteOrderMarkedAndPackedShadersWork) {
    WriteTestFile("uniform.frag", kUniformFragment);
    WriteTestFile("bom.frag", "\xEF\xBB\xBF" + Constant("0.2, 0.4, 0.6"));
    std::vector<uint8_t> pack;
    std::string error;
    const std::string vertex = kPassVertex, fragment = Constant("0.8, 0.2, 0.4");
    ASSERT_TRUE(BuildPack({{"packed.vert", {vertex.begin(), vertex.end()}},
                           {"PACKED.FRAG", {fragment.begin(), fragment.end()}}},
                          PackLayout{}, pack, error))
        << error;
    WriteTestFile("data.pak", std::string(pack.begin(), pack.end()));
    const auto shown = Render([] {
        SetDataPack(InTestFolder("data.pak"), InTestFolder("data.pak"));
        const bool fragmentOnly = ShaderLoad(1, "", InTestFolder("uniform.frag"), Print);
        const bool marked = ShaderLoad(2, "", InTestFolder("bom.frag"), Print);
        // Both from the pack: reading the second frees the first one's bytes.
        const bool packed = ShaderLoad(4, "shaders/packed.vert", "packed.frag", Print);
        ShaderUse(1);
        ShaderSetFloat("Red", 0.2f, Print);
        ShaderSetFloat("Green", 1, Print);
        White(0);
        ShaderUse(2);
        White(20);
        ShaderUse(4);
        White(40);
        ShaderUse(-1);
        const ShaderTable& table = *Shaders();
        std::printf("loaded %d %d %d vertex shaders %u %u %d\n", fragmentOnly ? 1 : 0, marked ? 1 : 0, packed ? 1 : 0,
                    table.entries[1].vertexShader, table.entries[2].vertexShader,
                    PlatformGLIsShader(table.entries[4].vertexShader) ? 1 : 0);
    });
    EXPECT_NE(output_.find("loaded 1 1 1 vertex shaders 0 0 1\n"), std::string::npos) << output_;
    EXPECT_EQ(Messages(), "");
    ExpectImage(shown, Row({0x33FF33, 0x336699, 0xCC3366}));
}

TEST_F(ShadersTest, UniformsAndAttributesGoToTheCurrentProgramOnly) {
    // Integers where the drawing code sets its samplers, shown as colours.
    WriteTestFile("units.frag",
          "#version 110\nuniform int TextureID1;\nuniform int TextureID2;\n"
          "void main() { gl_FragColor = vec4(float(TextureID1), float(TextureID2), 0.2, 1.0); }\n");
    WriteTestFile("weight.vert",
          "#version 110\nattribute float Weight;\nvarying float Shade;\n"
          "void main() { gl_Position = ftransform(); Shade = Weight; }\n");
    WriteTestFile("weight.frag", "#version 110\nvarying float Shade;\nvoid main() { gl_FragColor = vec4(Shade, 0.2, 0.2, 1.0); }\n");
    const auto shown = Render([] {
        ShaderSetFloat("Red", 1, Print);  // no program current: nothing, not even a message
        ShaderSetInt("TextureID1", 1, Print);
        ShaderSetAttribute("Weight", 1, Print);
        ShaderSelectTextureUnits(Print);
        Note("loaded %d %d", ShaderLoad(6, "", InTestFolder("units.frag"), Print) ? 1 : 0,
             ShaderLoad(7, InTestFolder("weight.vert"), InTestFolder("weight.frag"), Print) ? 1 : 0);
        ShaderUse(6);
        ShaderSetInt("TextureID1", 1, Print);
        ShaderSetInt("TextureID2", 0, Print);
        White(0);
        ShaderSelectTextureUnits(Print);  // unit 0 and unit 1
        White(20);
        ShaderSetFloat("Missing", 1, Print);
        ShaderSetAttribute("Weight", 1, Print);
        ShaderUse(7);
        ShaderSetAttribute("Weight", 0.6f, Print);
        White(40);
        ShaderSelectTextureUnits(Print);
        ShaderUse(8);  // never loaded: the fixed-function pipeline, and no program to tell about
        ShaderSetFloat("Red", 1, Print);
        ShaderSelectTextureUnits(Print);
        White(60);
        ShaderUse(-1);
    });
    EXPECT_EQ(Messages(),
              "loaded 1 1\nundefined uniform:\nMissing\nundefined attrib:\nWeight\n"
              "undefined uniform:\nTextureID1\nundefined uniform:\nTextureID2\n");
    ExpectImage(shown, Row({0xFF0033, 0x00FF33, 0x993333, 0xFFFFFF}));
}

TEST_F(ShadersTest, ReloadingTheCurrentProgramMakesTheNewOneCurrent) {
    WriteTestFile("pass.vert", kPassVertex);
    WriteTestFile("red.frag", Constant("1.0, 0.0, 0.0"));
    WriteTestFile("green.frag", Constant("0.0, 1.0, 0.0"));
    WriteTestFile("bad.frag", "#version 110\nvoid main() { gl_FragColor = undeclaredThing; }\n");
    const auto shown = Render([] {
        ShaderLoad(3, InTestFolder("pass.vert"), InTestFolder("red.frag"), Print);
        ShaderUse(3);
        White(0);
        const uint32_t first = Shaders()->entries[3].program;
        ShaderLoad(3, InTestFolder("pass.vert"), InTestFolder("green.frag"), Print);
        White(20);
        const uint32_t second = Shaders()->entries[3].program;
        Note("reload failed %d", ShaderLoad(3, InTestFolder("pass.vert"), InTestFolder("bad.frag"), nullptr) ? 0 : 1);
        White(40);  // the fixed-function pipeline
        std::printf("old programs %d %d current %d\n", PlatformGLIsProgram(first) ? 1 : 0,
                    PlatformGLIsProgram(second) ? 1 : 0, Shaders()->current);
    });
    EXPECT_NE(output_.find("old programs 0 0 current -1\n"), std::string::npos) << output_;
    EXPECT_EQ(Messages(), "reload failed 1\n");  // no sink: not even the log
    ExpectImage(shown, Row({0xFF0000, 0x00FF00, 0xFFFFFF}));
}

// A context without shader programs (the driver's extension taken away).
TEST_F(ShadersTest, WithoutShaderSupportLoadsFailAndNothingChanges) {
    WriteTestFile("pass.vert", kPassVertex);
    WriteTestFile("red.frag", Constant("1.0, 0.0, 0.0"));
    ::setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_fragment_program", 1);
    const auto shown = Render([] {
        Note("capability %d", Renderer()->gl.shaderObjects ? 1 : 0);
        const bool loaded = ShaderLoad(3, InTestFolder("pass.vert"), InTestFolder("red.frag"), Print);
        Note("loaded %d", loaded ? 1 : 0);
        ShaderUse(3);
        ShaderSetFloat("Red", 1, Print);
        White(0);
        Note("current %d", Shaders()->current);
    });
    ::unsetenv("MESA_EXTENSION_OVERRIDE");
    EXPECT_EQ(Messages(), "capability 0\nNo OpenGL 2.0 Shader Support\nloaded 0\ncurrent -1\n");
    ExpectImage(shown, Row({0xFFFFFF}));
}

}  // namespace
