/*
 * Checks that a two-language text picks its language at the moment it is looked up, and that
 * Windows-1251 text survives decoding and encoding.
 */
#include "app/CodePage.h"
#include "app/TextPair.h"

#include <gtest/gtest.h>

TEST(TextPair, FollowsTheLanguageAtEachLookUp)
{
    const TextPair pair{"Выход", "Exit"};
    const std::uint8_t saved = LangIndex;
    LangIndex = LangRus;
    EXPECT_EQ(pair(), QStringLiteral("Выход"));
    LangIndex = LangEng;
    EXPECT_EQ(pair(), QStringLiteral("Exit"));
    EXPECT_EQ(pair.Text(LangRus), QStringLiteral("Выход"));
    LangIndex = saved;
}

TEST(Windows1251, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != 0x98) // the one byte with no character
            all.append(char(b));
    // Starts as true so that the check below proves the encoder cleared it.
    bool lossy = true;
    EXPECT_EQ(EncodeWindows1251(DecodeWindows1251(all), &lossy), all);
    EXPECT_FALSE(lossy);
    EXPECT_EQ(DecodeWindows1251(QByteArray("\xC0\xDF\xE0\xFF\xA8\xB8\xB9\x88")), QStringLiteral("АЯаяЁё№€"));
    // 0x98 decodes to the replacement character, which is why the round trip leaves it out.
    EXPECT_EQ(DecodeWindows1251(QByteArray("\x98")), QString(QChar(0xFFFD)));
}
