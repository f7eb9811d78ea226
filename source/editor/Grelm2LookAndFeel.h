#pragma once

#include "editor_framework/LookAndFeel.h"
#include "editor_framework/PluginHeaderComponent.h"
#include "editor_framework/PresetsBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zv::Grelm2
{
/** Ten units of the 3114-unit-wide design space in the pixels of the component's editor (10 without
    an editor): corner sizes and insets that grow with the window. */
float getDesignFontUnit (const juce::Component& component);

/** The design height (in units of the 1226-unit-high design space) of a text category. */
float getCategoryDesignHeight (int category) noexcept;

/** The product's look: a dark scheme from one fixed background and the three theme colours (main,
    LFO A, LFO B), Montserrat and Azeret Mono text sized from the editor's height through text
    categories (the component property "cat", times "fontScale"), soft drop shadows that lift controls
    under the mouse and sink them when pressed, and the knob and slider drawing with the modulation
    ring and LFO dots. One instance per process, installed as JUCE's default by the product editor.
    Message thread only. */
class Grelm2LookAndFeel : public pluginCore::LookAndFeel,
                          public pluginCore::PluginHeaderComponent::LookAndFeelMethods,
                          public pluginCore::PresetsBar::LookAndFeelMethods
{
public:
    /** The product's two faces, built once per process while a look-and-feel holds them. */
    struct Fonts
    {
        Fonts();

        juce::Font montserrat, azeretMono;

        static std::shared_ptr<Fonts> getSharedInstance();
    };

    /** The value text laid over a knob: it hands drags and wheel turns to the knob, and on the
        note-value knob a click opens the note menu. */
    class SliderLabelComp : public juce::Label
    {
    public:
        SliderLabelComp() = default;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    protected:
        juce::TextEditor* createEditorComponent() override;

    private:
        juce::Slider* findSlider() const;
        void repaintSlider() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLabelComp)
    };

    Grelm2LookAndFeel();
    ~Grelm2LookAndFeel() override;

    /** Sets every colour identifier from the background and the three theme colours. */
    void applyColours();

    /** The text height of a component: its category's design height, scaled by its editor's height
        (when it has one) and by its "fontScale". */
    float getFontScale (const juce::Component& component) const;

    /** The text height of a text button or label: getFontScale, and outside any editor no more than
        this share of the component's own height. */
    float getTextHeightFitting (const juce::Component& component, float share) const;

    /** The offset of a control's drop shadow: none while pressed or disabled, lifted under the mouse. */
    static juce::Point<int> getShadowOffset (const juce::Component& component);

    //==============================================================================
    juce::Path getTickShape (float height) override;

    // juce::Button
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool highlighted, bool down) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool highlighted, bool down) override;

    // juce::TextEditor
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    // juce::BubbleComponent
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    // juce::AlertWindow
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // juce::PopupMenu
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool highlighted,
                                       const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    // juce::ComboBox
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    // juce::Label
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // juce::Slider (Grelm2LookAndFeelSliders.cpp)
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // juce::ResizableWindow
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    // pluginCore::FilledPathButton
    void drawFilledPathButton (juce::Graphics&, juce::Button&, bool highlighted, bool down,
                               const juce::BorderSize<int>& insets) override;

    // pluginCore::PluginHeaderComponent
    void layoutPluginHeaderWithMenuButton (pluginCore::PluginHeaderComponent& header, juce::Button& menuButton,
                                           pluginCore::PresetsBar& presetsBar, juce::Button& undoButton,
                                           juce::Button& redoButton, juce::Button& makerLogoButton,
                                           juce::Button& productLogoButton, juce::Button& randomizeButton,
                                           juce::Button& aButton, juce::Button& copyABButton, juce::Button& bButton) override;
    void layoutPluginHeader (pluginCore::PluginHeaderComponent& header, pluginCore::PresetsBar& presetsBar,
                             juce::Button& undoButton, juce::Button& redoButton, juce::Button& makerLogoButton,
                             juce::Button& productLogoButton, juce::Button& randomizeButton, juce::Button& aButton,
                             juce::Button& copyABButton, juce::Button& bButton) override;

    // pluginCore::PresetsBar
    void layoutPresetsBar (pluginCore::PresetsBar& bar, juce::Button& nameButton, juce::Button& previousButton,
                           juce::Button& nextButton) override;

    //==============================================================================
    // The editor's background (never changed by themes) and the theme's three colours: the editor
    // writes the theme colours, then calls applyColours.
    juce::Colour background { 0xff171616 };
    juce::Colour mainColour { 0xffb91b18 };
    juce::Colour lfoAColour { 0xffc69858 };
    juce::Colour lfoBColour { 0xff4c84d6 };

private:
    std::shared_ptr<Fonts> productFonts;

public:
    juce::Font azeretMono, montserrat;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Grelm2LookAndFeel)
};
} // namespace zv::Grelm2
