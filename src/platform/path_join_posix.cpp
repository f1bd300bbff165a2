/*
 * Defines join_path's default separator; the header's extern declaration gives this const external
 * linkage.
 */
#include "platform/path_join.h"

const char kPathSeparator = '/';
