/*
 * Keeps one FixedLocale with default separators, shared by all callers.
 */
#include "platform/system/Locale.h"

namespace paperloom::system {

const Locale& cLocale() {
    static const FixedLocale c;
    return c;
}

} // namespace paperloom::system
