#pragma once

// The two entry points of the about-box library, with C linkage so that any
// host can bind them by name.

#if defined(_WIN32)
#if defined(KESTRIN_BUILD)
#define KESTRIN_API __declspec(dllexport)
#else
#define KESTRIN_API __declspec(dllimport)
#endif
#else
#define KESTRIN_API __attribute__((visibility("default")))
#endif

extern "C" {

// Remembers what the box shows. Window is the host's main window (a
// QWidget*), the parent of the box, or null; the texts are zero-terminated
// UTF-8 and are copied, and a null text counts as empty. May be called again.
KESTRIN_API void InitAboutForm(void* window, const char* programName, const char* webPage);

// The lines shown under the program's name (its version, what it was built
// with): zero-terminated UTF-8, copied; null or empty shows none. May be
// called again. A host may do without it: the box then shows the name and
// the web page only.
KESTRIN_API void SetAboutDetails(const char* details);

// Shows the modal about box: the program's name, the details and the maker's
// web page as a link. Does nothing in a process without a QApplication.
KESTRIN_API void ShowAboutForm();
}
