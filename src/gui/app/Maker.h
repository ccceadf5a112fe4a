#pragma once

// The maker's contacts and legal notice shown by the About box. Product values: replace the
// placeholders here, and only here, for a release.
namespace Maker
{

inline constexpr const char *Phone1 = "+0 (000) 000-00-00";
inline constexpr const char *Phone2 = "+0 (000) 000-00-01";
inline constexpr const char *Web1 = "www.example.com";
inline constexpr const char *Web2 = "www.example.org";
inline constexpr const char *MailInfo = "info@example.com";
inline constexpr const char *MailSupport = "support@example.com";
inline constexpr const char *MailService = "service@example.com";
// Legal notice: the Russian one of the version information and the fixed English one.
inline constexpr const char *LegalRus = "© Изготовитель прибора. Все права защищены.";
inline constexpr const char *LegalEng = "© The instrument's maker. All rights reserved.";

} // namespace Maker
