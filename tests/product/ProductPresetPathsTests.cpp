/*
 * Checks that creating the product's preset paths puts the factory and designer folders under the
 * common data folder and the user presets under the user data folder, creates all three folders,
 * and leaves the init preset file unwritten.
 */
#include "product/ProductPresetPaths.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

TEST (ProductPresetPaths, FoldersAreCreatedAndTheInitFileIsNot)
{
    // Declared before the paths are created, so the expectations compare against this platform's
    // userData and commonData folders.
    const zv::test::ScopedTestPlatform platform;
    const auto paths = zv::Grelm2::createPresetPaths();

    const auto commonProduct = platform.commonData().getChildFile ("Zelvar/Grelm2");
    EXPECT_EQ (paths.factoryPresetsFolder, commonProduct.getChildFile ("presets"));
    EXPECT_EQ (paths.userPresetsFolder, platform.userData().getChildFile ("Zelvar/Grelm2/presets"));
    EXPECT_EQ (paths.designerPresetsFolder, commonProduct.getChildFile ("DesignersPresets"));
    EXPECT_EQ (paths.initPresetFile, paths.factoryPresetsFolder.getChildFile ("Init.zvpreset"));
    EXPECT_EQ (paths.presetFileExtension, ".zvpreset");

    EXPECT_TRUE (paths.factoryPresetsFolder.isDirectory());
    EXPECT_TRUE (paths.userPresetsFolder.isDirectory());
    EXPECT_TRUE (paths.designerPresetsFolder.isDirectory());
    EXPECT_FALSE (paths.initPresetFile.exists());
}
