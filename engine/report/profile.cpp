// Section/key=value run-record files.
#include "engine.h"

int profile_set(const char *section, const char *key, const char *value, const char *path) {
  (void)section, (void)key, (void)value, (void)path;
  return 1;
}
uint32_t profile_get(const char *section, const char *key, char *result, const char *path) {
  (void)section, (void)key, (void)path;
  result[0] = '\0';
  return 0;
}
