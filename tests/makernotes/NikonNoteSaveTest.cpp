// A Nikon picture saved with its metadata: the note that goes back into the
// file is the one read, still enciphered, so the saved picture names the
// same lens when it is read again.

#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(NikonNoteSave, ASavedPictureKeepsItsEncipheredNote)
{
    InitMetadataDictionaries();
    TempDir dir;
    // Lens data 0201: enciphered, named only once deciphered.
    const QString path = dir.Copy(DataPath(QStringLiteral("NikonD2Hs.jpg")));
    const QString lens = QStringLiteral("AF Nikkor 50mm f/1.8D");
    {
        CPicture picture(path);
        const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
        ASSERT_TRUE(info);
        ASSERT_TRUE(info->FindText(GROUP_MAKERNOTE, 0x98));
        EXPECT_EQ(*info->FindText(GROUP_MAKERNOTE, 0x98), lens);
        ASSERT_EQ(picture.Save(90, nullptr, nullptr, nullptr, {}, info.get()), StatusOk);
    }
    CExifInfo saved(path, false);
    ASSERT_TRUE(saved.FindText(GROUP_MAKERNOTE, 0x98));
    EXPECT_EQ(*saved.FindText(GROUP_MAKERNOTE, 0x98), lens);
}
