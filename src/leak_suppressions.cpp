// Under the address sanitizer only: leaks of the libraries' own that the
// program cannot free, so that the sanitized program's runs still fail on a
// leak of its own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LODEWISE_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LODEWISE_LEAK_CHECKED 1
#endif

#ifdef LODEWISE_LEAK_CHECKED
// Read by LeakSanitizer at the end of the process.
extern "C" const char* __lsan_default_suppressions() {
  // newterm, given a terminal type that terminfo does not know, returns no
  // screen and keeps none, yet the one it began is never freed: the
  // program ends right after that refusal.
  return "leak:new_prescr\n";
}

// A leak let go as above is not reported either: the refusal's one line is
// all that such a run may write.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
