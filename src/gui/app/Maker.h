#pragma once

// The maker's legal notice shown by the About box. Product values: replace the placeholders
// here, and only here, for a release.
namespace Maker
{

// Legal notice: the Russian one of the version information and the fixed English one.
inline constexpr const char *LegalRus = "© Изготовитель прибора. Все права защищены.";
inline constexpr const char *LegalEng = "© The instrument's maker. All rights reserved.";

} // namespace Maker
