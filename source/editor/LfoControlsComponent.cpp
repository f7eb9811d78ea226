/*
 * Builds the LFO panel: a title, two tab strips and two full-panel control sets, one for each LFO,
 * with only the selected set visible. The selection is held in a juce::Value bound to a property
 * of the processor's UI-view tree. Tab clicks write to that Value, and valueChanged updates the
 * toggle states and visibility from it. A visibility observer runs a timer only while the panel is
 * showing, and each tick pushes both LFOs' latest outputs into the tab LEDs.
 */
#include "editor/LfoControlsComponent.h"

#include "editor/DesignLayout.h"
#include "editor/ThemeColours.h"
#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
LfoControlsComponent::LfoControlsComponent (PluginAudioProcessor& processorToUse)
    : processor (processorToUse), lfoA (processorToUse.getLfoA()), lfoB (processorToUse.getLfoB()),
      title ({}, "L F O s"),
      selectedTabValue (processorToUse.getUIView().getTree().getPropertyAsValue (data::SELECTED_LFO_TAB, nullptr)),
      tabA (processorToUse, "A", Grelm2Params::lfoA, getThemeColours (processorToUse).lfoA),
      tabB (processorToUse, "B", Grelm2Params::lfoB, getThemeColours (processorToUse).lfoB),
      controlsA (processorToUse, Grelm2Params::lfoA, getThemeColours (processorToUse).lfoA),
      controlsB (processorToUse, Grelm2Params::lfoB, getThemeColours (processorToUse).lfoB)
{
    // The observer's callback is assigned only at the end of the constructor, after the tab state
    // has been initialised.
    visibilityObserver = std::make_unique<pluginCore::GuiUtils::ComponentVisibilityObserver> (*this);

    title.setJustificationType (juce::Justification::centredLeft);
    for (auto* c : std::initializer_list<juce::Component*> { &title, &tabA.getButton(), &tabB.getButton() })
        c->getProperties().set ("cat", 2);

    // The control sets fill the panel: the title and the tabs go in front of them.
    for (auto* c : std::initializer_list<juce::Component*> { &controlsA, &controlsB, &title, &tabA, &tabB })
        addAndMakeVisible (c);

    tabA.getButton().setTooltip (juce::translate ("Show LFO A controls"));
    tabB.getButton().setTooltip (juce::translate ("Show LFO B controls"));

    tabA.onClick = [this] { selectTab (0); };
    tabB.onClick = [this] { selectTab (1); };

    selectedTabValue.addListener (this);
    // addListener does not report the current value, so this call is made once by hand to make the
    // toggles and visibility match the stored tab from the start.
    valueChanged (selectedTabValue);

    visibilityObserver->callback = [this] (bool visible)
    {
        if (visible)
        {
            // Running one tick before starting the timer shows the current LED levels at once
            // instead of 33 ms later.
            timerCallback();
            startTimer (33);
        }
        else
        {
            // A hidden panel stops polling, so its LEDs keep their last levels until it is shown
            // again.
            stopTimer();
        }
    };
}

LfoControlsComponent::~LfoControlsComponent()
{
    // The timer and the Value listener are removed first, so no callback can reach a panel whose
    // members are being destroyed.
    stopTimer();
    selectedTabValue.removeListener (this);
    visibilityObserver.reset();
}

void LfoControlsComponent::selectTab (int tab)
{
    // A click on the tab already shown changes nothing and tells the host nothing.
    const bool showingB = static_cast<int> (selectedTabValue.getValue()) != 0;
    // Any nonzero stored value counts as B. For example, stored 0 with tab 0 returns at once,
    // while stored 1 with tab 0 writes 0.
    if (showingB == (tab != 0))
        return;

    selectedTabValue = tab;
    // Only a non-parameter state change is reported, because the tab is stored in the state tree
    // and not in a parameter.
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void LfoControlsComponent::valueChanged (juce::Value&)
{
    selectedTab = static_cast<int> (selectedTabValue.getValue());
    tabA.getButton().setToggleState (selectedTab == 0, juce::dontSendNotification);
    tabB.getButton().setToggleState (selectedTab != 0, juce::dontSendNotification);
    controlsA.setVisible (selectedTab == 0);
    controlsB.setVisible (selectedTab != 0);
    repaint();
}

void LfoControlsComponent::timerCallback()
{
    tabA.updateLed (lfoA);
    tabB.updateLed (lfoB);
}

void LfoControlsComponent::paint (juce::Graphics&) {}

void LfoControlsComponent::resized()
{
    setBoundsFromDesign (title, 130.0f, 740.0f, 200.0f, 60.0f);

    const auto t = title.getBounds();
    // The tab area is 1.8 times the title width, starting at the title's right edge, and each tab
    // gets half of 95% of it. For a 200-pixel title, g = 360 and tabWidth = (360 − 18) / 2 = 171.
    // Tab A then covers the first 171 pixels and tab B the last 171, leaving an 18-pixel gap
    // between them.
    const auto g = juce::jmax (static_cast<int> (static_cast<float> (t.getWidth()) * 1.8f), 0);
    const auto tabWidth = (g - static_cast<int> (static_cast<float> (g) * 0.05f)) / 2;
    const auto widthA = juce::jmin (g, tabWidth);
    tabA.setBounds (t.getRight(), t.getY(), widthA, t.getHeight());
    const auto widthB = juce::jmin (g - widthA, tabWidth);
    tabB.setBounds (t.getRight() + g - widthB, t.getY(), widthB, t.getHeight());

    // Both control sets cover the whole panel; only their visibility decides which one is seen.
    controlsA.setBounds (getLocalBounds());
    controlsB.setBounds (getLocalBounds());
}

void LfoControlsComponent::colourChanged()
{
    // Colours are re-read from the processor's theme rather than from this component's colour ids,
    // and the control sets are told to refresh after their colour is set.
    const auto colours = getThemeColours (processor);
    tabA.setColour (colours.lfoA);
    tabB.setColour (colours.lfoB);
    controlsA.colour = colours.lfoA;
    controlsB.colour = colours.lfoB;
    controlsA.colourChanged();
    controlsB.colourChanged();
}
} // namespace zv::Grelm2
