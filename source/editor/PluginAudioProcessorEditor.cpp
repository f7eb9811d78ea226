#include "editor/PluginAudioProcessorEditor.h"

#include "editor_framework/ColourIds.h"

#include <cmath>

#include <ProductArt.h>

namespace zv::Grelm2
{
namespace
{
    const juce::Identifier showTooltipsKey { "showTooltips" };
    const juce::Colour editorBackground (0xff171616);

    // A fraction of a whole number of pixels, in single precision, truncated.
    int fractionOf (int pixels, float fraction)
    {
        return static_cast<int> (fraction * static_cast<float> (pixels));
    }
} // namespace

bool getShowTooltipsSetting (PluginAudioProcessor& processor)
{
    return static_cast<bool> (processor.getGlobalSettings().getTree().getProperty (showTooltipsKey, true));
}

//==============================================================================
PluginAudioProcessorEditor::DefaultPluginLookAndFeel::DefaultPluginLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

PluginAudioProcessorEditor::DefaultPluginLookAndFeel::~DefaultPluginLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

std::shared_ptr<PluginAudioProcessorEditor::DefaultPluginLookAndFeel>
    PluginAudioProcessorEditor::DefaultPluginLookAndFeel::getSharedInstance()
{
    static juce::SpinLock lock;
    static std::weak_ptr<DefaultPluginLookAndFeel> instance;

    const juce::SpinLock::ScopedLockType scope (lock);

    if (auto existing = instance.lock())
        return existing;

    auto created = std::make_shared<DefaultPluginLookAndFeel>();
    instance = created;
    return created;
}

//==============================================================================
PluginAudioProcessorEditor::HeaderArea::HeaderArea()
{
    setOpaque (true);

    // The title only: it takes no clicks until the header's own buttons arrive.
    productLogo.setInterceptsMouseClicks (false, false);
    productLogo.setWantsKeyboardFocus (false);
    if (auto title = juce::Drawable::createFromImageData (ProductArt::title_svg, ProductArt::title_svgSize))
        productLogo.setImages (title.get());
    addAndMakeVisible (productLogo);
}

void PluginAudioProcessorEditor::HeaderArea::paint (juce::Graphics& g)
{
    g.fillAll (findColour (pluginCore::ColourIds::pluginHeaderBackground));
}

void PluginAudioProcessorEditor::HeaderArea::resized()
{
    // Where the header puts its product logo: at the left, a little out of the strip.
    const auto w = getWidth();
    const auto h = getHeight();
    const auto m = fractionOf (w, 0.2f);
    const auto lm = juce::jmin (w, m / 6);
    const auto r = juce::jmin (static_cast<int> (static_cast<float> (m) / 1.6f), w - lm);
    productLogo.setBounds (lm - h / 5, 0, r, h);
}

//==============================================================================
PluginAudioProcessorEditor::FooterArea::FooterArea (PluginAudioProcessor& processor)
    : oversamplingChoice (processor, "oversampling")
{
    setOpaque (true);
    addAndMakeVisible (tooltipDisplay);

    auto& box = oversamplingChoice.getComboBox();
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1e1e1e));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xffafafaf));
    box.setJustificationType (juce::Justification::centredLeft);
    box.setTooltip (TRANS ("Drive Oversample"));

    oversamplingCaption.setText ("drive os :", juce::dontSendNotification);
    oversamplingCaption.setTooltip (TRANS ("Drive Oversample"));
    oversamplingCaption.setColour (juce::Label::textColourId, juce::Colour (0xff8c8c8c));
    oversamplingCaption.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (oversamplingCaption);
    addAndMakeVisible (oversamplingChoice);
}

void PluginAudioProcessorEditor::FooterArea::paint (juce::Graphics& g)
{
    const auto colour = findColour (pluginCore::ColourIds::productFooterBackground);
    g.fillAll (colour);
    g.setColour (colour.brighter (0.03f));
    g.fillRect (0, 0, getWidth(), juce::jmin (getHeight(), 1));
}

void PluginAudioProcessorEditor::FooterArea::resized()
{
    const auto w = getWidth();
    const auto h = getHeight() < 2 ? 0 : getHeight() - 1; // below the one-pixel top line

    // A right margin of h and a gap of h / 2; the choice takes a fixed multiple of the height.
    auto avail = w - juce::jmin (w, h);
    avail -= juce::jmin (avail, h / 2);
    const auto choiceWidth = juce::jmin (avail, static_cast<int> (std::lround (static_cast<double> (h) * 4.45)));

    tooltipDisplay.setBounds (0, 1, avail - choiceWidth, h);

    // Caption and box share the choice's area: 70 % caption, the box inset by a fifth of the height.
    const auto x = avail - choiceWidth;
    const auto lw = juce::jmin (choiceWidth, fractionOf (choiceWidth, 0.7f));
    oversamplingCaption.setBounds (x, 1, lw, h);

    const auto rest = choiceWidth - lw;
    const auto vm = fractionOf (h, 0.2f);
    const auto inset = juce::jmin (rest, vm);
    oversamplingChoice.setBounds (x + lw + inset, 1 + vm, juce::jmax (0, rest - inset), juce::jmax (0, h - 2 * vm));
}

void PluginAudioProcessorEditor::FooterArea::colourChanged()
{
    tooltipDisplay.setColour (pluginCore::TooltipDisplayComponent::backgroundColourId,
                              findColour (pluginCore::ColourIds::productFooterBackground));
}

//==============================================================================
PluginAudioProcessorEditor::PluginAudioProcessorEditor (PluginAudioProcessor& processorToUse, UpdateServices updateServices)
    : pluginCore::PluginEditor (processorToUse, std::move (updateServices)),
      sharedLookAndFeel (DefaultPluginLookAndFeel::getSharedInstance()),
      processor (processorToUse),
      mainComponent (processorToUse),
      footer (processorToUse),
      tooltipsVisibilityTimer ([this] { refreshTooltipVisibility(); })
{
    setOpaque (true);
    addAndMakeVisible (mainComponent);
    addAndMakeVisible (footer);

    auto& productLook = getProductLookAndFeel();
    footer.tooltipDisplay.setFonts (productLook.regularFont, productLook.boldFont);
    refreshTooltipVisibility();

    addAndMakeVisible (header);

    tooltipsVisibilityTimer.startTimer (10000);

    applyThemeColours();
    sendLookAndFeelChange();
}

PluginAudioProcessorEditor::~PluginAudioProcessorEditor()
{
    // A menu still open belongs to a component about to go: close it first (its answer, which JUCE
    // delivers later, then finds the component gone and does nothing).
    juce::PopupMenu::dismissAllActiveMenus();
    tooltipsVisibilityTimer.stopTimer();
}

void PluginAudioProcessorEditor::finishCreation()
{
    pluginCore::PluginEditor::finishCreation();
    editorBoundsChanged();
}

void PluginAudioProcessorEditor::refreshTooltipVisibility()
{
    footer.tooltipDisplay.setVisible (getShowTooltipsSetting (processor));
}

void PluginAudioProcessorEditor::applyThemeColours()
{
    // Until colour themes arrive, the default theme's colours.
    getProductLookAndFeel().applyColours();
}

void PluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (editorBackground);
}

void PluginAudioProcessorEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto headerHeight = juce::jmin (h, fractionOf (h, 0.15f));
    const auto footerHeight = juce::jmin (h - headerHeight, fractionOf (h, 0.08f));

    header.setBounds (0, 0, w, headerHeight);
    footer.setBounds (0, h - footerHeight, w, footerHeight);
    mainComponent.setBounds (0, headerHeight, w, h - headerHeight - footerHeight);
}

void PluginAudioProcessorEditor::colourChanged()
{
    applyThemeColours();
}
} // namespace zv::Grelm2
