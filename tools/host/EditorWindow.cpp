#include "host/EditorWindow.h"

#include "host/ScreenCapture.h"

namespace zv::tools
{
namespace
{
    // A host window that closes nothing on its own: the host decides when the editor goes. It goes on
    // the desktop only once it has its size and place (see open).
    class HostWindow : public juce::DocumentWindow
    {
    public:
        explicit HostWindow (const juce::String& name) : juce::DocumentWindow (name, juce::Colours::black, 0, false)
        {
            setUsingNativeTitleBar (true);
            setResizable (false, false);
        }

        void closeButtonPressed() override {}
    };

    bool showsMoreThanBlack (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); y += 3)
            for (int x = 0; x < image.getWidth(); x += 3)
                if (data.getPixelColour (x, y).getPerceivedBrightness() > 0.02f)
                    return true;
        return false;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    return false;
        return true;
    }
} // namespace

std::unique_ptr<EditorWindow> EditorWindow::open (juce::AudioPluginInstance& plugin, juce::String& error,
                                                  juce::Point<int> position)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr || ! isXDisplayAvailable())
    {
        error = "no X display to show the editor on (run under tools/with-display.sh, or set DISPLAY)";
        return nullptr;
    }

    if (! plugin.hasEditor())
    {
        error = "the plug-in has no editor";
        return nullptr;
    }

    ignoreXErrors();

    std::unique_ptr<EditorWindow> result (new EditorWindow());
    result->editor.reset (plugin.createEditorIfNeeded());
    if (result->editor == nullptr)
    {
        error = "the plug-in gave no editor";
        return nullptr;
    }

    result->window = std::make_unique<HostWindow> (plugin.getName());
    result->window->setContentNonOwned (result->editor.get(), true);
    result->window->setTopLeftPosition (position);

    // Only now a native window: one made earlier would have had a size of its own first (a
    // DocumentWindow's smallest, 128 x 128, at the screen's corner). A window manager slowed by other
    // windows arriving may take the window on at that first size and place, and JUCE's VST3 hosting
    // hands the window's size to the plug-in as a resize and keeps the size it answers with (here
    // its smallest, 508 x 200).
    result->window->addToDesktop();
    result->window->setVisible (true);
    result->window->toFront (true);
    runFor (100);
    result->keepOnScreen();
    return result;
}

EditorWindow::~EditorWindow()
{
    if (window != nullptr)
        window->clearContentComponent();
    editor.reset();
    window.reset();
}

void EditorWindow::runFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Rectangle<int> EditorWindow::resize (int width, int height)
{
    editor->setSize (width, height);
    runFor (200);
    keepOnScreen();
    return editor->getLocalBounds();
}

juce::Rectangle<int> EditorWindow::resizeAsUser (int width, int height)
{
    // Longer than a plug-in's wait for its window to settle (ours: a second) and for a size to stay
    // (half a second). Each wait counts from when the editor is drawn on the screen, as a user sees
    // it: a busy machine may show the window, or its new size, well after it was asked to.
    constexpr juce::uint32 onScreenBeforeMs = 1500, leftAsItIsMs = 1000;

    waitUntilDrawn();
    runFor (static_cast<int> (onScreenBeforeMs));

    resize (width, height);
    waitUntilDrawn();
    runFor (static_cast<int> (leftAsItIsMs));
    return editor->getLocalBounds();
}

void EditorWindow::setVisible (bool shouldBeVisible)
{
    window->setVisible (shouldBeVisible);
    if (shouldBeVisible)
        window->toFront (true);
}

void EditorWindow::keepOnScreen()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr || ! window->isVisible())
        return;

    const auto screen = display->userArea;
    const auto bounds = editor->getScreenBounds();
    const auto dx = juce::jmin (0, screen.getRight() - bounds.getRight());
    const auto dy = juce::jmin (0, screen.getBottom() - bounds.getBottom());
    if (dx != 0 || dy != 0)
    {
        window->setTopLeftPosition (window->getPosition() + juce::Point<int> (dx, dy));
        runFor (100);
    }
}

bool EditorWindow::waitUntilDrawn (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    juce::Image last;

    while (juce::Time::getMillisecondCounter() < end)
    {
        runFor (150);
        juce::String error;
        auto now = capture (error);
        if (now.isValid() && showsMoreThanBlack (now) && last.isValid() && samePixels (now, last))
            return true;
        last = now;
    }
    return false;
}

juce::Image EditorWindow::capture (juce::String& error) const
{
    return captureScreenArea (editor->getScreenBounds(), error);
}
} // namespace zv::tools
