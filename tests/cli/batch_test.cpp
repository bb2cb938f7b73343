// The batch on several threads: the same reports and files as one thread, in the jobs' order.
#include "cli/batch.h"

#include "support/test_files.h"

#include <string>
#include <vector>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace grivane {
namespace {

class BatchTest : public ::testing::Test {
protected:
    // Pictures of growing sizes, every seventh one missing, so that jobs finish out of order
    // and some fail; the outputs replace files already there.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
        for (int i = 0; i < kJobs; ++i) {
            const std::string name = "p" + std::to_string(100 + i);
            ConvertJob job;
            job.picture = path(name + ".png");
            job.kind = SpriteKind::GraphlibMasked;
            job.format = i % 2 ? OutputFormat::Bin : OutputFormat::C;
            job.palette = PaletteSlots::defaults();
            job.spriteName = name;
            job.output = path("out/" + name + (i % 2 ? ".bin" : ".h"));
            test::writeFile(QString::fromStdString(job.output), "old");
            if (i % 7 != 3) {
                const int size = 8 + (i * 37) % 200;
                QImage image(size, 1 + size % 120, QImage::Format_RGB32);
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        image.setPixel(x, y, (x * y + i) % 3 ? 0xFF000000 : 0xFFC0C0C0);
                    }
                }
                ASSERT_TRUE(image.save(QString::fromStdString(job.picture)));
            }
            jobs.push_back(job);
        }
    }
    std::string path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    static constexpr int kJobs = 60;
    QTemporaryDir dir;
    std::vector<ConvertJob> jobs;
};

std::vector<std::string> problemLines(const JobReport& report) {
    std::vector<std::string> lines;
    for (const JobProblem& problem : report.problems)
        lines.push_back(problem.path + ": " + problem.reason);
    return lines;
}

TEST_F(BatchTest, ReportsAndFilesAreThoseOfOneThreadInTheJobsOrder) {
    std::vector<JobReport> alone;
    std::vector<QByteArray> aloneFiles;
    for (const ConvertJob& job : jobs) {
        alone.push_back(runJob(job));
        aloneFiles.push_back(test::readFile(QString::fromStdString(job.output)));
    }
    for (const unsigned threads : {1u, 3u, 8u}) {
        for (const ConvertJob& job : jobs)
            test::writeFile(QString::fromStdString(job.output), "old");
        std::size_t next = 0;
        runBatch(
            jobs,
            [&](const ConvertJob& job, const JobReport& report) {
                ASSERT_LT(next, jobs.size());
                EXPECT_EQ(job.picture, jobs[next].picture);
                EXPECT_EQ(report.statusLines, alone[next].statusLines) << job.picture;
                EXPECT_EQ(problemLines(report), problemLines(alone[next])) << job.picture;
                ++next;
            },
            threads);
        EXPECT_EQ(next, jobs.size()) << threads << " threads";
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(test::readFile(QString::fromStdString(jobs[i].output)), aloneFiles[i])
                << jobs[i].output << ", " << threads << " threads";
        }
        EXPECT_TRUE(QDir(dir.filePath("out"))
                        .entryList(QStringList{".grivane-*"}, QDir::Files | QDir::Hidden)
                        .isEmpty());
    }
    // The missing pictures fail and leave their old files; the others are written.
    EXPECT_FALSE(alone[3].problems.empty());
    EXPECT_EQ(aloneFiles[3], "old");
    EXPECT_TRUE(alone[4].problems.empty());
}

}  // namespace
}  // namespace grivane
