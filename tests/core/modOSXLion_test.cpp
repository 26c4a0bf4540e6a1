/*
 * Checks that versions from 0x1070 up count as Lion and a missing version does not, and that off a
 * Mac no version is read and a null window is tolerated.
 */
#include <gtest/gtest.h>

#include "core/modOSXLion.h"

namespace {

TEST(FullScreenBehaviour, LionFromTenSevenOn)
{
    EXPECT_FALSE(modOSXLion::isLionVersion(0x1068));
    EXPECT_TRUE(modOSXLion::isLionVersion(0x1070));
    EXPECT_TRUE(modOSXLion::isLionVersion(0x1094));
    EXPECT_FALSE(modOSXLion::isLionVersion(std::nullopt));
}

TEST(FullScreenBehaviour, NotAMacHere)
{
    EXPECT_FALSE(modOSXLion::systemVersion().has_value());
    EXPECT_FALSE(modOSXLion::IsLion());
    modOSXLion::SetCollectionBehavior(nullptr, 128);
}

} // namespace
