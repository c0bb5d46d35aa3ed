/*
 * Checks that a picture saves over its file only while the file still matches the stamp taken when
 * it was loaded. One test runs each kind of outside change against each way of saving and expects
 * a refusal that leaves the disk as the change left it. The other two cover changes that must not
 * block a save: a rename passed on through SetPath, and the picture's own earlier saves.
 */
#include "picture/Picture.h"
#include "platform/FileStamp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using testing_support::DataPath;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The turned fixture with another orientation: the same size, other bytes.
QByteArray WithOrientation(char orientation)
{
    QByteArray bytes = ReadFile(DataPath(QStringLiteral("orientation6.jpg")));
    // The length is given because the literal contains zero bytes, which would otherwise end it
    // early. Its last byte, at offset 9, is the one replaced.
    const QByteArray entry("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06", 10);
    const qsizetype at = bytes.indexOf(entry);
    EXPECT_GE(at, 0);
    // A failed EXPECT does not leave the function, so this guard is needed: with at == -1 the
    // write would hit byte 8.
    if (at >= 0)
        bytes[at + 9] = orientation;
    return bytes;
}

bool SetModifiedNs(const QString& path, qint64 ns)
{
    // The first entry is the access time, which is left alone; the second is the modification
    // time, split into seconds and nanoseconds. For example, 5000000007 ns becomes 5 s and 7 ns.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// What another program does to the file between the decode and the save.
struct Change
{
    const char* what;
    // Gets the stamp taken before the change, so that a change can put the old modification time
    // back or move just beside it.
    std::function<void(const QString& path, const platform::CFileStamp& before)> apply;
};

} // namespace

TEST(PictureFileStamp, AChangedFileIsNeverSavedOver)
{
    const QByteArray other = WithOrientation(3);
    const Change changes[] = {
        {"replaced by a rename, same size and modification time",
         [&](const QString& path, const platform::CFileStamp& before) {
             const QString temp = path + QStringLiteral(".new");
             ASSERT_TRUE(WriteFile(temp, other));
             // The time is set before the rename, so the file already carries the old size and
             // time when it appears under the picture's name.
             ASSERT_TRUE(SetModifiedNs(temp, before.modifiedNs));
             ASSERT_EQ(
                 ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()),
                 0);
         }},
        {"rewritten in place within the same second",
         [&](const QString& path, const platform::CFileStamp& before) {
             ASSERT_TRUE(WriteFile(path, other));
             const qint64 ns = before.modifiedNs;
             // Moves the time by one nanosecond without leaving the second. At 5.999999999 s
             // adding one would carry into second 6, so it steps back to 5.999999998 s instead.
             ASSERT_TRUE(SetModifiedNs(path, ns % 1000000000 == 999999999 ? ns - 1 : ns + 1));
         }},
        {"grown in place, the time put back",
         [&](const QString& path, const platform::CFileStamp& before) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("x", 1);
             file.close();
             // With the time restored, the one byte appended is what sets the size apart from the
             // stamp.
             ASSERT_TRUE(SetModifiedNs(path, before.modifiedNs));
         }},
        {"rewritten in place at the same size, both times put back",
         [&](const QString& path, const platform::CFileStamp&) {
             ASSERT_TRUE(testing_support::RewriteKeepingTimes(path, other));
         }},
        {"removed", [](const QString& path,
                       const platform::CFileStamp&) { ASSERT_TRUE(QFile::remove(path)); }},
    };
    using Save = std::function<bool(CPicture&)>;
    // Each entry is true only when the save reports a changed file; any other failure counts as
    // wrong. SaveUpright has its own code for this, while the other two share StatusFileChanged.
    const std::pair<const char*, Save> saves[] = {
        {"upright", [](CPicture& p) { return p.SaveUpright() == CPicture::kFileChanged; }},
        {"turn", [](CPicture& p) { return p.RotateAndSave(90) == StatusFileChanged; }},
        {"save", [](CPicture& p) { return p.Save(90) == StatusFileChanged; }},
    };
    for (const Change& change : changes) {
        for (const auto& [how, save] : saves) {
            SCOPED_TRACE(std::string(change.what) + ", " + how);
            // Every pairing gets a new folder, copy and picture, since a change spoils the file
            // for the next save.
            TempDir dir;
            const QString path = dir.Copy(DataPath(QStringLiteral("orientation6.jpg")));
            CPicture picture(path);
            ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded);
            const platform::CFileStamp before = picture.GetFileStamp();
            ASSERT_EQ(before, platform::CFileStamp::Of(path));
            ASSERT_TRUE(picture.IsFileUnchanged());

            // An ASSERT that fails inside the change leaves only that lambda, so the checks below
            // still run and may fail as a consequence.
            change.apply(path, before);
            // Empty bytes stand for a removed file. This works because none of the other changes
            // leaves an empty one.
            const QByteArray onDisk = QFile::exists(path) ? ReadFile(path) : QByteArray();
            EXPECT_FALSE(picture.IsFileUnchanged());
            EXPECT_TRUE(save(picture));
            // A refused save must not bring a removed file back.
            EXPECT_EQ(QFile::exists(path), !onDisk.isEmpty());
            if (!onDisk.isEmpty()) {
                EXPECT_EQ(ReadFile(path), onDisk);
            }
            // Also catches a temporary file left behind by the refused save: the folder holds the
            // picture alone, or nothing after a removal.
            EXPECT_EQ(dir.Entries().size(), onDisk.isEmpty() ? 0 : 1);
        }
    }
}

// The program's own rename gives the file a new change time and nothing
// else: the picture follows it and stays saveable under its new name.
TEST(PictureFileStamp, APictureFollowsItsFileToItsNewName)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("orientation6.jpg")));
    CPicture picture(path);
    ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded);
    // Past the tick of the change time the copy left, so that the rename's shows.
    ASSERT_TRUE(testing_support::WaitPastChangeTime(path));
    const QString renamed = dir.File(QStringLiteral("renamed.jpg"));
    ASSERT_TRUE(QFile::rename(path, renamed));
    // SetPath comes after the rename, when the new name already exists and the old one is gone.
    picture.SetPath(renamed);
    EXPECT_TRUE(picture.IsFileUnchanged());
    EXPECT_EQ(picture.SaveUpright(), 0);
}

// The picture's own save is no change: the next edit of it goes ahead.
TEST(PictureFileStamp, OwnSaveKeepsThePictureSaveable)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("orientation6.jpg")));
    CPicture picture(path);
    ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded);
    ASSERT_EQ(picture.SaveUpright(), 0);
    EXPECT_TRUE(picture.IsFileUnchanged());
    // The stamp must have moved on to the file as just written, or the next save would take the
    // picture's own output for an outside change.
    EXPECT_EQ(picture.GetFileStamp(), platform::CFileStamp::Of(path));
    const QByteArray upright = ReadFile(path);
    EXPECT_EQ(picture.RotateAndSave(90), StatusOk);
    // Different bytes prove that the turn was really written and not just reported as done.
    EXPECT_NE(ReadFile(path), upright);
    // A third save in a row shows that RotateAndSave, like SaveUpright, leaves the picture
    // saveable.
    EXPECT_EQ(picture.Save(90), StatusOk);

    // A picture made from bytes has no file to compare with.
    CPicture fromBytes(upright.constData(), upright.size());
    EXPECT_FALSE(fromBytes.GetFileStamp().exists);
    // Having no file counts as unchanged, although the stamp says that none exists.
    EXPECT_TRUE(fromBytes.IsFileUnchanged());
}
