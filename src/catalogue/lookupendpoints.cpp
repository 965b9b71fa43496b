/*
 * Reads the [ONLINE] keys over the LookupEndpoints defaults. Each key goes through value(), which
 * trims it and turns the text NULL or a read error into an empty string. A check then keeps the
 * default whenever the text is not usable.
 */
#include "catalogue/lookupendpoints.h"
#include "data/inifile.h"

namespace qandor {

LookupEndpoints readLookupEndpoints(const IniFile &ini)
{
    LookupEndpoints e;
    const QString section = QStringLiteral("ONLINE");
    auto value = [&](const char *key) -> QString {
        try {
            const QString v = ini.readString(section, QString::fromLatin1(key)).trimmed();
            return v == QStringLiteral("NULL") ? QString() : v;
        } catch (const IniError &) {
            return {};
        }
    };
    // Only an absolute address with both a scheme and a host replaces the default, so a bare path
    // such as "/F" is dropped.
    auto address = [&](const char *key, QUrl &target) {
        const QUrl u(value(key));
        if (u.isValid() && !u.scheme().isEmpty() && !u.host().isEmpty())
            target = u;
    };
    // Seconds become milliseconds, so 20 gives 20000. Zero, negative numbers and non-numbers keep
    // the default.
    auto seconds = [&](const char *key, int &targetMs) {
        bool ok = false;
        const int s = value(key).toInt(&ok);
        if (ok && s >= 1)
            targetMs = s * 1000;
    };
    address("CATALOGUE", e.catalogue);
    address("COVERSITE", e.coverSite);
    seconds("BOOKTIMEOUT", e.bookTimeoutMs);
    seconds("MAGAZINETIMEOUT", e.magazineTimeoutMs);
    return e;
}

} // namespace qandor
