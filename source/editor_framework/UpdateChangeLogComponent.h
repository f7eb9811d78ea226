#pragma once

#include "editor_framework/DisplayTextComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zv::pluginCore
{
/** The overlay that tells the user a newer version exists and shows its change log: it darkens the
    editor and draws a panel with a title, the read-only log and two buttons. Its owner keeps it hidden,
    sizes it to the whole editor and shows it when a change log arrives; both buttons hide it again. */
class UpdateChangeLogComponent : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = 0xc89320
    };

    UpdateChangeLogComponent();

    /** Called after the download button opened the product page. */
    std::function<void()> onDownload;
    /** Called by the close button. */
    std::function<void()> onClose;

    /** The title names the installed version and, once known, the latest one. */
    void setCurrentVersion (const juce::String& version);
    void setLatestVersion (const juce::String& version);
    void setDownloadPageURL (const juce::String& url);
    void setChangeLog (const juce::String& changeLog);

    const juce::URL& getDownloadPage() const noexcept { return downloadPage; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextButton& getDownloadButton() noexcept { return downloadButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    DisplayTextComponent& getChangeLogView() noexcept { return changeLogView; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;
    void lookAndFeelChanged() override;

private:
    juce::Rectangle<int> getPanelBounds() const;
    void updateTitle();

    juce::Rectangle<float> panelArea { 0.15f, 0.15f, 0.7f, 0.7f };
    juce::Label titleLabel;
    juce::TextButton downloadButton;
    juce::TextButton closeButton;
    DisplayTextComponent changeLogView;
    juce::URL downloadPage;
    juce::String currentVersion, latestVersion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChangeLogComponent)
};
} // namespace zv::pluginCore
