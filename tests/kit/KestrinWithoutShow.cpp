// An about-box library that lacks ShowAboutForm, for the loader's tests.

#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

extern "C" EXPORT void InitAboutForm(void*, const char*, const char*) {}
