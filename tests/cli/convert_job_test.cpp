// grivane-convert's jobs in-process, with the failures a root test run cannot get from the system.
#include "cli/convert_job.h"

#include "support/failing_file_system.h"
#include "support/test_files.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace grivane {
namespace {

QByteArray readFile(const std::string& path) {
    return test::readFile(QString::fromStdString(path));
}
void writeFile(const std::string& path, const QByteArray& bytes) {
    test::writeFile(QString::fromStdString(path), bytes);
}

class ConvertJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QImage picture(8, 1, QImage::Format_RGB32);
        picture.fill(qRgb(0, 0, 0));
        ASSERT_TRUE(picture.save(QString::fromStdString(path("ship.png"))));
    }
    std::string path(const char* name) const {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }
    // Temporary files the writer might have left: hidden names in the folder.
    QStringList leftovers() const {
        return QDir(dir.path()).entryList(QStringList{".grivane-*"}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
};

// Every file a job writes, failing at each step: the old file stays byte for byte, each
// failed target is named with the system's reason, and no line claims " Done!".
TEST_F(ConvertJobTest, AFailureAtAnyStepOfEveryWriterKeepsTheOldFilesAndSaysWhy) {
    struct Writer {
        const char* name;
        OutputFormat format;
        const char* output;
        const char* preview;  // nullptr: none
    };
    const Writer writers[] = {
        {"header file", OutputFormat::C, "ship.h", nullptr},
        {"sprite file", OutputFormat::Bin, "ship.bin", nullptr},
        {"sprite file and preview", OutputFormat::Bin, "ship.bin", "ship-look.png"},
    };
    for (const Writer& writer : writers) {
        for (const InjectedFault& fault : kInjectedFaults) {
            SCOPED_TRACE(std::string(writer.name) + ", " + fault.name);
            ConvertJob job;
            job.picture = path("ship.png");
            job.form = &outputForm(writer.format);
            job.spriteName = "ship";
            job.palette = PaletteSlots::defaults();
            job.output = path(writer.output);
            std::vector<std::string> targets = {job.output};
            if (writer.preview) {
                job.preview = path(writer.preview);
                targets.push_back(job.preview);
            }
            for (const std::string& target : targets) writeFile(target, "old contents");

            FailingFileSystem fileSystem(fault.step, fault.error);
            const JobReport report = runJob(job, fileSystem);

            ASSERT_EQ(report.problems.size(), targets.size());
            for (std::size_t i = 0; i < targets.size(); ++i) {
                EXPECT_EQ(report.problems[i].path, targets[i]);
                EXPECT_EQ(report.problems[i].reason, fault.reason());
                EXPECT_EQ(readFile(targets[i]), "old contents");
            }
            ASSERT_FALSE(report.statusLines.empty());
            EXPECT_EQ(report.statusLines.back(), " Could not write " + job.output + ": " +
                                                     fault.reason() + ". Nothing was changed.");
            for (const std::string& line : report.statusLines) {
                EXPECT_EQ(line.find("Done!"), std::string::npos) << line;
            }
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        }
    }
}

// A sheet's outputs fail as a single picture's do: the one file of all frames, or the first
// frame file that cannot be written, which stops the frames after it.
TEST_F(ConvertJobTest, ASheetsOutputsFailWithoutTouchingTheOldFiles) {
    QImage sheet(16, 1, QImage::Format_RGB32);
    sheet.fill(qRgb(0, 0, 0));
    ASSERT_TRUE(sheet.save(QString::fromStdString(path("walk.png"))));
    for (const bool perFrame : {false, true}) {
        for (const InjectedFault& fault : kInjectedFaults) {
            SCOPED_TRACE(std::string(perFrame ? "frame files, " : "one file, ") + fault.name);
            ConvertJob job;
            job.picture = path("walk.png");
            job.form = &outputForm(perFrame ? OutputFormat::Bin : OutputFormat::Asm);
            job.spriteName = "walk";
            job.palette = PaletteSlots::defaults();
            job.frames = FrameSize{8, 1};
            job.output = path("walk.asm");
            if (perFrame) job.frameDir = dir.path().toStdString();
            const std::string target = perFrame ? path("walk_0.bin") : job.output;
            writeFile(target, "old contents");

            FailingFileSystem fileSystem(fault.step, fault.error);
            const JobReport report = runJob(job, fileSystem);

            ASSERT_EQ(report.problems.size(), 1u);
            EXPECT_EQ(report.problems[0].path, target);
            EXPECT_EQ(report.problems[0].reason, fault.reason());
            EXPECT_EQ(readFile(target), "old contents");
            EXPECT_FALSE(QFile::exists(QString::fromStdString(path("walk_1.bin"))));
            EXPECT_EQ(report.statusLines.back(), " Could not write " + target + ": " +
                                                     fault.reason() + ". Nothing was changed.");
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        }
    }
}

// A sheet counts on the job's meter every frame it converts, each mirror image too, whether or
// not the frame is kept.
TEST_F(ConvertJobTest, ASheetCountsEveryFrameConvertedOnItsMeter) {
    QImage sheet(24, 1, QImage::Format_RGB32);
    sheet.fill(qRgb(255, 255, 255));
    sheet.setPixel(0, 0, qRgb(0, 0, 0));
    ASSERT_TRUE(sheet.save(QString::fromStdString(path("walk.png"))));
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        WorkMeter meter;
        ConvertJob job;
        job.picture = path("walk.png");
        job.form = &outputForm(OutputFormat::Asm);
        job.spriteName = "walk";
        job.palette = PaletteSlots::defaults();
        job.frames = FrameSize{8, 1};
        job.skipEmpty = true;
        job.mirror = mirror;
        job.output = path("walk.asm");
        job.meter = &meter;
        EXPECT_TRUE(runJob(job).problems.empty());
        const WorkMeter::Reading reading = meter.read();
        ASSERT_NE(reading.unit, nullptr);
        EXPECT_STREQ(reading.unit, "frames converted");
        EXPECT_EQ(reading.total, mirror ? 6u : 3u);
        EXPECT_EQ(reading.done, reading.total);
    }
}

// A job made without the run's claims still checks its frame files against its own picture:
// a frame that would replace the sheet is a usage problem, and nothing of the sheet is written.
TEST_F(ConvertJobTest, AFrameFileThatIsTheSheetItselfIsAUsageProblem) {
    QImage sheet(16, 1, QImage::Format_RGB32);
    sheet.fill(qRgb(0, 0, 0));
    ASSERT_TRUE(sheet.save(QString::fromStdString(path("walk_1.bin")), "PNG"));
    const QByteArray before = readFile(path("walk_1.bin"));
    ConvertJob job;
    job.picture = path("walk_1.bin");
    job.form = &outputForm(OutputFormat::Bin);
    job.spriteName = "walk";
    job.palette = PaletteSlots::defaults();
    job.frames = FrameSize{8, 1};
    job.frameDir = dir.path().toStdString();

    const JobReport report = runJob(job);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_TRUE(report.problems[0].usage);
    EXPECT_EQ(report.problems[0].reason,
              job.picture + " would overwrite the picture " + job.picture);
    EXPECT_EQ(readFile(job.picture), before);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("walk_0.bin"))));
}

// A picture the user may not read (root reads everything, so the opener refuses): named with
// the reason, and nothing is written.
TEST_F(ConvertJobTest, APictureWithoutReadAccessWritesNothing) {
    ConvertJob job;
    job.picture = path("ship.png");
    job.form = &outputForm(OutputFormat::Bin);
    job.output = path("ship.bin");
    job.preview = path("ship-look.png");
    writeFile(job.output, "old contents");
    const auto refuse = [](const std::filesystem::path&) { return OpenedFile{-1, EACCES}; };

    const JobReport report = runJob(job, FileSystem::system(), refuse);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].path, job.picture);
    EXPECT_EQ(report.problems[0].reason, "Permission denied");
    EXPECT_TRUE(report.statusLines.empty()) << "no size line: nothing was read";
    EXPECT_EQ(readFile(job.output), "old contents");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(job.preview)));
}

}  // namespace
}  // namespace grivane
