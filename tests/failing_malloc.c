// Preloaded into the program by a test: malloc fails for every request of at least
// TAV49_FAIL_MALLOC_FROM bytes, as it does when memory runs out.
#include <errno.h>
#include <stdlib.h>

void* __libc_malloc(size_t size);

void* malloc(size_t size) {
  const char* from = getenv("TAV49_FAIL_MALLOC_FROM");
  if (from != NULL && size >= strtoull(from, NULL, 10)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}
