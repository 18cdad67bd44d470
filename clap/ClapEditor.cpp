/*
 * Wraps one JUCE editor as a window inside the host's, converting between the host's physical
 * pixels and JUCE's logical ones. Sizes from the host pass through the editor's constrainer in
 * adjustSize before setSize applies them. Size changes the editor makes itself arrive through the
 * component listener and become resize requests, while a flag keeps those caused by setSize from
 * being echoed. The scale comes from the native window once setParent has made one.
 */
#include "clap/ClapEditor.h"

#include <cstring>
#include <limits>

#if JUCE_LINUX
 #include <dlfcn.h>

namespace
{
// A JUCE web view brings GTK and WebKit into the host's process, and they
// start threads that never end. JUCE closes those libraries when it shuts
// down, and the host may unload this module after that: the libraries must
// stay mapped, or their threads run into unmapped code. Only libraries that
// are loaded already are touched.
void keepWebViewLibrariesLoaded()
{
    // RTLD_NOLOAD yields a handle only for a library already in the process. The RTLD_NODELETE
    // mark outlasts the dlclose, which just gives back the reference taken here.
    for (auto* name : { "libjavascriptcoregtk-4.1.so.0", "libwebkit2gtk-4.1.so.0", "libsoup-3.0.so.0",
                        "libjavascriptcoregtk-4.0.so.18", "libwebkit2gtk-4.0.so.37", "libsoup-2.4.so.1",
                        "libgtk-3.so.0", "libglib-2.0.so.0" })
        if (auto* library = dlopen (name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose (library);
}
}
#endif

std::unique_ptr<ClapEditor> ClapEditor::create (const clap_host_t& host, juce::AudioProcessor& processor)
{
    if (! processor.hasEditor())
        return {};

    auto* editor = processor.createEditorIfNeeded();

    if (editor == nullptr)
        return {};

    // createEditorIfNeeded returns the processor's active editor if there is one, so a second
    // ClapEditor beside the first would own the same object. The constructor is private, which
    // rules out std::make_unique.
    return std::unique_ptr<ClapEditor> (new ClapEditor (host, editor));
}

ClapEditor::ClapEditor (const clap_host_t& hostToUse, juce::AudioProcessorEditor* editorToOwn)
    : host (hostToUse),
      hostGui (static_cast<const clap_host_gui_t*> (host.get_extension (&host, CLAP_EXT_GUI))),
      editor (editorToOwn)
{
    editor->setTopLeftPosition (0, 0);
    editor->addComponentListener (this);
}

ClapEditor::~ClapEditor()
{
    editor->removeComponentListener (this);
    editor.reset();
   #if JUCE_LINUX
    keepWebViewLibrariesLoaded();
   #endif
}

bool ClapEditor::isApiSupported (const char* api, bool isFloating)
{
    return ! isFloating && api != nullptr && std::strcmp (api, windowApi) == 0;
}

double ClapEditor::physicalScale() const
{
    if (auto* peer = editor->getPeer())
        return peer->getPlatformScaleFactor();

    // Before setParent there is no native window to ask, so the primary display's scale is used;
    // the result can change once the editor is embedded.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;

    return 1.0;
}

bool ClapEditor::getSize (uint32_t& width, uint32_t& height) const
{
    const auto scale = physicalScale();
    width = (uint32_t) juce::roundToInt (editor->getWidth() * scale);
    height = (uint32_t) juce::roundToInt (editor->getHeight() * scale);
    return true;
}

bool ClapEditor::canResize() const
{
    return editor->isResizable();
}

bool ClapEditor::getResizeHints (clap_gui_resize_hints_t& hints) const
{
    const auto resizable = editor->isResizable();
    const auto* limits = editor->getConstrainer();
    // An axis can be resized only if its limits leave room: equal minimum and maximum fix it.
    hints.can_resize_horizontally = resizable && (limits == nullptr || limits->getMinimumWidth() < limits->getMaximumWidth());
    hints.can_resize_vertically = resizable && (limits == nullptr || limits->getMinimumHeight() < limits->getMaximumHeight());

    const auto aspect = limits != nullptr ? limits->getFixedAspectRatio() : 0.0;
    hints.preserve_aspect_ratio = aspect > 0.0;
    // CLAP takes whole numbers, so a ratio of 1.5 becomes 1500 to 1000.
    hints.aspect_ratio_width = hints.preserve_aspect_ratio ? (uint32_t) juce::roundToInt (aspect * 1000.0) : 0;
    hints.aspect_ratio_height = hints.preserve_aspect_ratio ? 1000 : 0;
    return true;
}

juce::Rectangle<int> ClapEditor::constrained (juce::Rectangle<int> bounds) const
{
    if (auto* limits = editor->getConstrainer())
        limits->checkBounds (bounds, editor->getBounds(), {}, false, false, true, true);

    return bounds;
}

bool ClapEditor::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! editor->isResizable())
        return false;

    const auto scale = physicalScale();
    // Caps a huge request, up to 4294967295, so that it still fits an int after rounding.
    const auto largest = (double) std::numeric_limits<int>::max() / 2;
    // With scale 1.5, 900 x 600 physical is 600 x 400 logical; a minimum width of 640 and no fixed
    // ratio makes it 640 x 400, returned as 960 x 600.
    const auto logical = constrained ({ juce::roundToInt (juce::jmin ((double) width / scale, largest)),
                                        juce::roundToInt (juce::jmin ((double) height / scale, largest)) });
    width = (uint32_t) juce::roundToInt (logical.getWidth() * scale);
    height = (uint32_t) juce::roundToInt (logical.getHeight() * scale);
    return true;
}

bool ClapEditor::setSize (uint32_t width, uint32_t height)
{
    uint32_t currentWidth = 0, currentHeight = 0;
    getSize (currentWidth, currentHeight);

    // Compared first, so that a host repeating the present size succeeds even if the editor cannot
    // be resized.
    if (width == currentWidth && height == currentHeight)
        return true;

    if (! adjustSize (width, height))
        return false;

    const auto scale = physicalScale();
    // The resize below calls componentMovedOrResized before it returns; the flag stops that call
    // from asking the host for the size it has just set.
    const juce::ScopedValueSetter<bool> fromHost (resizingForHost, true);
    editor->setSize (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
    return true;
}

bool ClapEditor::setParent (const clap_window_t& window)
{
    if (window.api == nullptr || std::strcmp (window.api, windowApi) != 0)
        return false;

   #if JUCE_WINDOWS
    auto* parent = window.win32;
   #else
    // An X11 window is a number, which JUCE takes in the form of a pointer; window 0 becomes null
    // and is refused below.
    auto* parent = reinterpret_cast<void*> (window.x11);
   #endif

    if (parent == nullptr)
        return false;

    editor->addToDesktop (0, parent);
    return editor->isOnDesktop();
}

bool ClapEditor::setVisible (bool shouldBeVisible)
{
    editor->setVisible (shouldBeVisible);
    return true;
}

void ClapEditor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // The editor changed its own size: ask the host to follow.
    if (! wasResized || resizingForHost || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;

    uint32_t width = 0, height = 0;
    getSize (width, height);
    hostGui->request_resize (&host, width, height);
}
