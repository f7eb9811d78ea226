#pragma once

#include "editor/PluginAudioProcessorEditor.h"
#include "editor/PluginEntry.h"
#include "support/EditorTestUtils.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace zv::test
{
/** A processor as a host creates it (building the product editor), on folders of the test's own. */
struct ProductEditorFixture : public ::testing::Test
{
    /** The editor as a host gets it from createEditor, at a stored size (none: the default). */
    std::unique_ptr<Grelm2::PluginAudioProcessorEditor> openEditor (int width = -1, int height = -1)
    {
        processor->setEditorSize (width, height);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        auto* product = dynamic_cast<Grelm2::PluginAudioProcessorEditor*> (editor.get());
        EXPECT_NE (product, nullptr);
        if (product == nullptr)
            return nullptr;
        editor.release();
        return std::unique_ptr<Grelm2::PluginAudioProcessorEditor> (product);
    }

    /** Every component of a type in the editor, at any depth. */
    template <typename ComponentType>
    static std::vector<ComponentType*> findAll (juce::Component& root)
    {
        std::vector<ComponentType*> found;
        for (auto* child : root.getChildren())
        {
            if (auto* match = dynamic_cast<ComponentType*> (child))
                found.push_back (match);
            const auto below = findAll<ComponentType> (*child);
            found.insert (found.end(), below.begin(), below.end());
        }
        return found;
    }

    ScopedTestPlatform platform;
    std::unique_ptr<Grelm2::PluginAudioProcessor> processor = Grelm2::createPluginProcessor();
};
} // namespace zv::test
