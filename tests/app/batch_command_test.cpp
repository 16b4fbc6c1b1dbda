// The converter's batch command line, run as a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/batch_command.h"
#include "app/export_pipeline.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

// Each test runs in its own folder holding a copy of the sample model named flag.mzw, so relative
// names on the command lines resolve there.
class BatchTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::filesystem::copy_file(MZ_SAMPLE_MODEL, Path("flag.mzw"));
    }

    // Without a display: the batch converter never needs one.
    CommandRun Convert(const std::string& arguments) {
        // The shell first changes into the test folder. The arguments are spliced in unquoted, so
        // the shell splits them on spaces into separate words.
        return RunCommand("cd '" + dir_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" MZAEXPORT_PATH
                          "' --batch " + arguments);
    }

    // File names in the folder are sorted, so comparisons do not depend on the directory's order.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            // The diagnostics log lands here too: TMPDIR is the test's folder.
            if (entry.path().filename() != "ErrorLog.txt") names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST_F(BatchTest, WritesWhatTheFormWritesForTheSameSettings) {
    // Three frames give three progress lines, numbered from 1.
    const CommandRun run = Convert("flag out --shrink shrinkv --scale 0.25 --frames 3");
    EXPECT_EQ(run.status, kExitSuccess) << run.output;
    EXPECT_NE(run.output.find("Processing Frame 1/3\nProcessing Frame 2/3\nProcessing Frame 3/3\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("File processed successfully!\n"), std::string::npos);
    EXPECT_EQ(Files(), (std::vector<std::string>{"flag.mzw", "out.mza"}));  // nothing left over

    // The form takes the scale as typed thousandths: 250 / 1000.
    ExportSettings settings;
    settings.source = BasicString(Path("flag.mzw").c_str());
    settings.target = BasicString(Path("form.mza").c_str());
    settings.shrink = BasicString("shrinkv");
    // 250 / 1000.0 is 0.25, the value the batch reads from "0.25", so both paths start from the
    // same settings.
    settings.scale = 250 / 1000.0;
    settings.frames = 3;
    ASSERT_EQ(RunExport(settings), ExportResult::Done);
    const std::string fromBatch = ReadFile(Path("out.mza"));
    // The size check keeps the equality below from passing on two empty files.
    EXPECT_GT(fromBatch.size(), 10000u);
    // Byte-for-byte equality of the batch output and the form's output.
    EXPECT_EQ(fromBatch, ReadFile(Path("form.mza")));
}

TEST_F(BatchTest, ExtensionsAreAddedOnlyWhereMissing) {
    std::filesystem::copy_file(Path("flag.mzw"), Path("UPPER.MZW"));
    // UPPER.MZW and OUT.Mza already end in their extensions when case is ignored, so they stay as
    // typed. The names flag and second get .mzw and .mza.
    EXPECT_EQ(Convert("UPPER.MZW OUT.Mza").status, kExitSuccess);
    EXPECT_EQ(Convert("flag second").status, kExitSuccess);
    // In byte order, upper-case names sort first, because 'O' and 'U' are below 'f'.
    EXPECT_EQ(Files(), (std::vector<std::string>{"OUT.Mza", "UPPER.MZW", "flag.mzw", "second.mza"}));
}

TEST_F(BatchTest, RefusalsWriteNothingAndSayWhy) {
    std::ofstream(Path("taken.mza")) << "precious";
    std::ofstream(Path("junk.mzw")) << "not a model";
    // Each case holds the arguments, the expected exit status and a text the output must contain.
    // Argument errors exit with kExitUsage and file refusals with kExitFailure. 1e999, too large
    // for a double, is refused like text. --frames 2 and --frames=3 count as the same option given
    // twice.
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"missing out", kExitFailure, "NO SUCH FILE!\n"},
        {"flag taken", kExitFailure, "FILE EXISTS!\n"},
        {"junk out", kExitFailure, "CANNOT READ FILE!\n"},
        {"flag no-such-folder/out", kExitFailure, "no file can be written beside no-such-folder/out.mza"},
        {"flag", kExitUsage, "needs a SOURCE and a TARGET"},
        {"flag out extra", kExitUsage, "needs a SOURCE and a TARGET"},
        {"flag out --scale abc", kExitUsage, "--scale takes a decimal number"},
        {"flag out --scale 1e999", kExitUsage, "--scale takes a decimal number"},
        {"flag out --scale", kExitUsage, "--scale needs a value"},
        {"flag out --frames -1", kExitUsage, "--frames takes a whole number"},
        {"flag out --frames 1.5", kExitUsage, "--frames takes a whole number"},
        {"flag out --frames 1000001", kExitUsage, "--frames takes a whole number"},
        {"flag out --shrink SHRINK", kExitUsage, "--shrink takes shrink, shrinkv or shrinkn"},
        {"flag out --frames 2 --frames=3", kExitUsage, "--frames is given twice"},
        {"flag out --quiet", kExitUsage, "unknown option --quiet"},
    };
    // Every case runs as its own process in the same folder, so a file left behind by one case
    // would fail the check of every later case.
    for (const auto& c : cases) {
        const CommandRun run = Convert(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ": " << run.output;
        // After any refusal, no target and no temporary file remain.
        EXPECT_EQ(Files(), (std::vector<std::string>{"flag.mzw", "junk.mzw", "taken.mza"})) << c.arguments;
    }
    // The FILE EXISTS refusal leaves the existing target's bytes as they were.
    EXPECT_EQ(ReadFile(Path("taken.mza")), "precious");
}

// A write that fails half-way (the file size limit here) ends the program on
// a run-time error: the partial file goes and the status says so.
TEST_F(BatchTest, AWriteThatFailsHalfWayLeavesNothing) {
    // ulimit -f 8 caps the size of files the converter writes at 8 blocks. trap '' XFSZ makes it
    // ignore SIGXFSZ, so the write past the cap returns an error instead of ending the process. 32
    // frames pass the cap, given that 3 frames already exceed 10000 bytes.
    const CommandRun run = RunCommand("cd '" + dir_.string() + "' && ulimit -f 8 && trap '' XFSZ && '" MZAEXPORT_PATH
                                      "' --batch flag out --frames 32");
    EXPECT_EQ(run.status, kExitFailure) << run.output;
    EXPECT_NE(run.output.find("the export failed (0003 no such file); nothing was written."), std::string::npos)
        << run.output;
    // Only the source remains: the partial target and its temporary file are gone.
    EXPECT_EQ(Files(), (std::vector<std::string>{"flag.mzw"}));
}

// ParseBatchOptions is called directly, without starting the program.
TEST(BatchOptions, ScaleAndFramesReadAsNumbers) {
    // The '=' form carries a value that begins with '-', here -0.5. A frame count of 0 is
    // accepted.
    const char* args[] = {"in", "out.MZA", "--scale=-0.5", "--frames", "0", "--shrink=shrinkn"};
    BatchOptions options;
    std::string error;
    ASSERT_TRUE(ParseBatchOptions(6, args, options, error)) << error;
    // "in" has no extension and gets .mzw. out.MZA keeps its own extension in its own case.
    EXPECT_EQ(options.source, "in.mzw");
    EXPECT_EQ(options.target, "out.MZA");
    EXPECT_EQ(options.scale, -0.5);
    EXPECT_EQ(options.frames, 0);
    EXPECT_EQ(options.shrink, "shrinkn");
}
