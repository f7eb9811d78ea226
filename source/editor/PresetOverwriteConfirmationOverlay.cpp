/*
 * Runs the overwrite question and its closing-only variants in one component. show,
 * showSaveFailure and showNotice set the text and buttons, make the overlay visible, then hand it
 * the keyboard through present. close is reached from both buttons and from Return and Escape. It
 * runs the kept save action at most once, then either hides the overlay or, when the action
 * returns false, switches to the failure text. showingFailure decides what Return does and whether
 * resized lays out one centred button or two.
 */
#include "editor/PresetOverwriteConfirmationOverlay.h"

namespace zv::Grelm2
{
namespace
{
    // The scale fitMessage starts from at each layout.
    constexpr float messageFontScale = 1.1f;

    // The height the label's text takes when laid out in its width, line breaks included.
    float textHeight (juce::Label& label)
    {
        auto& lookAndFeel = label.getLookAndFeel();
        // The text area is the label minus its border, laid out with the label's font and
        // justification; the bounding box spans every wrapped line.
        const auto area = lookAndFeel.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        juce::GlyphArrangement glyphs;
        glyphs.addJustifiedText (lookAndFeel.getLabelFont (label), label.getText(), 0.0f, 0.0f,
                                 static_cast<float> (area.getWidth()), label.getJustificationType());
        return glyphs.getBoundingBox (0, -1, false).getHeight();
    }
} // namespace

PresetOverwriteConfirmationOverlay::PresetOverwriteConfirmationOverlay()
{
    titleLabel.setText (TRANS ("Overwrite preset?"), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.getProperties().set ("fontScale", static_cast<double> (1.8f));
    titleLabel.setInterceptsMouseClicks (false, false);

    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.getProperties().set ("fontScale", static_cast<double> (messageFontScale));
    messageLabel.setInterceptsMouseClicks (false, false);

    cancelButton.setButtonText (TRANS ("Cancel"));
    saveButton.setButtonText (TRANS ("Save"));
    // Both buttons go through close, so clicks and keys share one path.
    cancelButton.onClick = [this] { close (false); };
    saveButton.onClick = [this] { close (true); };

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &messageLabel, &cancelButton, &saveButton })
        addAndMakeVisible (*child);

    // It takes the keys while it shows; its buttons leave them to it.
    setWantsKeyboardFocus (true);
    // The buttons never take focus, so clicking one leaves it with the overlay and Return and
    // Escape keep working.
    for (auto* button : { &cancelButton, &saveButton })
        button->setWantsKeyboardFocus (false);

    setVisible (false);
    colourChanged();
}

void PresetOverwriteConfirmationOverlay::present()
{
    // Callers make the overlay visible first, since grabKeyboardFocus does nothing for a hidden
    // component.
    toFront (false);
    grabKeyboardFocus();
}

bool PresetOverwriteConfirmationOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        // Confirms in question mode; in closing-only mode it only hides.
        close (! showingFailure);
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        close (false);
        return true;
    }

    return false;
}

void PresetOverwriteConfirmationOverlay::show (const juce::String& name, SaveAction action)
{
    // Ignored while anything shows, a failure or a notice included, so the first action is kept.
    if (isVisible())
        return;

    onConfirm = std::move (action);
    presetName = name;
    setVisible (true);
    showQuestion();
    present();
}

void PresetOverwriteConfirmationOverlay::showSaveFailure (const juce::String& name)
{
    // Clearing the action means a later Return or Close can never run an earlier save.
    onConfirm = nullptr;
    presetName = name;
    setVisible (true);
    showFailure();
    present();
}

void PresetOverwriteConfirmationOverlay::showNotice (const juce::String& title, const juce::String& message)
{
    onConfirm = nullptr;
    setVisible (true);
    showClosingOnly (title, message);
    present();
}

void PresetOverwriteConfirmationOverlay::showQuestion()
{
    showingFailure = false;
    titleLabel.setText (TRANS ("Overwrite preset?"), juce::dontSendNotification);
    // The name goes in once, as it is, even when it holds the placeholder itself.
    const auto message = TRANS ("The preset \"%preset%\" already exists.").replace ("%preset%", presetName) + "\n\n"
                       + TRANS ("Do you want to replace it?");
    messageLabel.setText (message, juce::dontSendNotification);
    // Restores the Save button and the Cancel text that closing-only mode changes.
    saveButton.setVisible (true);
    cancelButton.setButtonText (TRANS ("Cancel"));
    resized();
}

void PresetOverwriteConfirmationOverlay::showFailure()
{
    showClosingOnly (TRANS ("Preset not saved"),
                     TRANS ("The preset \"%preset%\" could not be written.").replace ("%preset%", presetName) + "\n\n"
                         + TRANS ("The folder may be read-only or the disk full."));
}

void PresetOverwriteConfirmationOverlay::showClosingOnly (const juce::String& title, const juce::String& message)
{
    // Set for notices too: resized then centres the lone button, and Return closes without saving.
    showingFailure = true;
    titleLabel.setText (title, juce::dontSendNotification);
    messageLabel.setText (message, juce::dontSendNotification);
    saveButton.setVisible (false);
    cancelButton.setButtonText (TRANS ("Close"));
    resized();
    repaint();
}

void PresetOverwriteConfirmationOverlay::close (bool confirmed)
{
    if (! isVisible())
        return;

    // The action is moved out before it runs, so it runs at most once, and a close reached while
    // it runs finds none.
    auto action = std::move (onConfirm);
    onConfirm = nullptr;

    // Only a confirmed question with an action saves; a false return keeps the overlay up showing
    // the failure.
    if (confirmed && ! showingFailure && action != nullptr && ! action())
    {
        showFailure();
        return;
    }

    showingFailure = false;
    setVisible (false);
}

//==============================================================================
void PresetOverwriteConfirmationOverlay::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    const auto mx = juce::roundToInt (0.08 * W), my = juce::roundToInt (0.08 * H);
    const auto iw = juce::jmax (0, W - 2 * mx), ih = juce::jmax (0, H - 2 * my);
    const auto bw = juce::roundToInt (0.45 * iw), bh = juce::roundToInt (0.5 * ih);
    // With W 1000 and H 400: mx is 80, my is 32, iw is 840 and ih is 336, so the box is 378 by 168
    // at (311, 116).
    box = { mx + iw / 2 - bw / 2, my + ih / 2 - bh / 2, bw, bh };

    const auto px = juce::roundToInt (0.07 * bw), py = juce::roundToInt (0.08 * bh);
    const auto x0 = box.getX() + px, y0 = box.getY() + py;
    const auto cw = juce::jmax (0, bw - 2 * px), ch = juce::jmax (0, bh - 2 * py);

    // In that box, cw is 326 and ch is 142, so the title is 34 high, the row 31 and the gap 10,
    // leaving the message 67.
    const auto th = juce::jmin (ch, juce::roundToInt (0.24 * ch));
    titleLabel.setBounds (x0, y0, cw, th);

    const auto rh = juce::jmin (ch - th, juce::roundToInt (0.22 * ch));
    const auto g = juce::jmin (ch - th - rh, juce::roundToInt (0.06 * bh));
    messageLabel.setBounds (x0, y0 + th, cw, ch - th - rh - g);

    const auto rowY = y0 + ch - rh;
    const auto s = juce::roundToInt (0.025 * bw);
    // s is 9 and lw is 158, so Save is 158 wide and Cancel 159 after a gap of 9; alone, Cancel
    // starts 84 from the left.
    const auto lw = juce::jmin (cw, (cw - s) / 2);
    saveButton.setBounds (x0, rowY, lw, rh);
    const auto gs = juce::jmin (cw - lw, s);

    if (showingFailure)
        cancelButton.setBounds (x0 + (cw - lw) / 2, rowY, lw, rh); // alone, in the middle
    else
        cancelButton.setBounds (x0 + lw + gs, rowY, cw - lw - gs, rh);

    // Hidden, it follows the editor's size without laying out a message nobody sees.
    if (isVisible())
        fitMessage();
}

void PresetOverwriteConfirmationOverlay::fitMessage()
{
    // A long translation in a small editor would run over the title and the buttons: the message
    // gets smaller until all of it fits.
    auto scale = messageFontScale;
    // The scale is reset each time, so a larger editor gets the full-size text back.
    messageLabel.getProperties().set ("fontScale", static_cast<double> (scale));
    if (messageLabel.getWidth() <= 0 || messageLabel.getHeight() <= 0)
        return;

    // At most ten steps of 0.9 take the scale down to about 0.38; it stops there whether the text
    // fits or not.
    for (int step = 0; step < 10 && textHeight (messageLabel) > static_cast<float> (messageLabel.getHeight()); ++step)
    {
        scale *= 0.9f;
        messageLabel.getProperties().set ("fontScale", static_cast<double> (scale));
    }
    messageLabel.repaint();
}

void PresetOverwriteConfirmationOverlay::paint (juce::Graphics& g)
{
    // A translucent black layer dims the editor behind the box.
    g.fillAll (juce::Colours::black.withAlpha (static_cast<juce::uint8> (158)));

    juce::DropShadow (juce::Colours::black.withAlpha (static_cast<juce::uint8> (140)),
                      juce::roundToInt (0.08 * box.getHeight()), {})
        .drawForRectangle (g, box);

    const auto corner = 0.06f * static_cast<float> (box.getHeight());
    // Colours come from the popup menu colour ids, looked up through the parents, so the box
    // matches the menus.
    g.setColour (findColour (juce::PopupMenu::backgroundColourId, true));
    g.fillRoundedRectangle (box.toFloat(), corner);

    // The half-pixel inset puts the 1-pixel stroke on whole pixels just inside the box.
    const juce::Rectangle<float> outline (static_cast<float> (box.getX()) + 0.5f, static_cast<float> (box.getY()) + 0.5f,
                                          juce::jmax (0.0f, static_cast<float> (box.getWidth()) - 1.0f),
                                          juce::jmax (0.0f, static_cast<float> (box.getHeight()) - 1.0f));
    g.setColour (findColour (juce::PopupMenu::textColourId, true).withAlpha (static_cast<juce::uint8> (115)));
    g.drawRoundedRectangle (outline, corner, 1.0f);
}

void PresetOverwriteConfirmationOverlay::colourChanged()
{
    titleLabel.setColour (juce::Label::textColourId, findColour (juce::PopupMenu::highlightedTextColourId, true));
    messageLabel.setColour (juce::Label::textColourId, findColour (juce::PopupMenu::textColourId, true));
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> PresetOverwriteConfirmationOverlay::createAccessibilityHandler()
{
    // Screen readers announce the overlay as a dialog.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}
} // namespace zv::Grelm2
