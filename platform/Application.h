// Services the program asks of the desktop: the error display, message
// boxes, pending events, the clipboard and the web browser.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace Application {
// The application's title, the caption of its message boxes. Windows keep
// their own captions exactly: the title is not appended to them.
std::string Title();
void SetTitle(const std::string& Value);
// Lets pending events run (e.g. between printed pages).
void ProcessMessages();
// Shows the message of an exception that reached the application.
void ShowException(const std::exception& E);
// An information box with one OK button.
void ShowInformation(const std::string& Title, const std::string& Text);
// An error box with one OK button.
void ShowErrorBox(const std::string& Title, const std::string& Text);

// The error boundary. Where the toolkit calls the program (a slot, a paint, a
// posted message), an exception must not unwind into the toolkit's frames:
// the handler runs inside Guard, which catches it and queues its message.
// The box opens later from the event loop, never inside a paint or inside
// ProcessMessages; a message already waiting or on screen is not queued again.
void QueueException(const std::exception& E);
// An error box with Text, queued the same way (e.g. what became of a print job).
void QueueErrorBox(const std::string& Text);
template <typename F>
bool Guard(F&& Handler) noexcept {
  try {
    Handler();
    return true;
  } catch (const std::exception& E) {
    QueueException(E);
  } catch (...) {
    QueueException(std::runtime_error("Unknown error"));
  }
  return false;
}
// A slot for a toolkit signal that runs Handler inside the guard.
template <typename F>
auto Guarded(F Handler) {
  return [Handler] { Guard(Handler); };
}
// Messages queued and not yet shown.
int PendingErrors();

// Tests and scripts may route message boxes elsewhere: called with the kind
// ("information" or "error"), the title and the text instead of a box.
extern std::function<void(const std::string&, const std::string&, const std::string&)>
    MessageBoxHook;
}  // namespace Application

namespace Clipboard {
void SetAsText(const std::string& Text);
std::string AsText();
}  // namespace Clipboard

namespace Shell {
// Opens a web address in the user's browser. Returns false when the desktop
// could not open it. The desktop's opener may start and only then find no
// browser: Failed, when given, is called later if it reports that.
bool OpenURL(const std::string& Url, std::function<void()> Failed = {});
// Replaces the desktop's opener (for tests).
extern std::function<bool(const std::string&)> UrlOpener;
}  // namespace Shell
