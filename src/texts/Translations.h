#pragma once

#include <QAnyStringView>
#include <QString>
#include <span>

/// The named texts: every caption, help tag, notice, prompt and default spoken phrase that can
/// differ by language, each with its English default. The table is NamedTexts.def; this header
/// declares one accessor per row, e.g. `Translations::t_racetype()` ("Race Type:").
///
/// Lookup goes through Qt's translation system, so a standard .qm file installed on the
/// application (QCoreApplication::installTranslator) supplies other languages. The key
/// "Translations.<name>" maps onto Qt's message as context "Translations", source text <name>:
///     <context><name>Translations</name>
///       <message><source>t_racetype</source><extracomment>Race Type:</extracomment>
///                <translation>Rennart:</translation></message></context>
/// (the English default belongs in <extracomment>, which takes no part in the lookup). A key
/// that no installed translation holds yields its English default exactly. The name, not the
/// English text, is the source so that texts with equal defaults (t_main and t_mainscreen,
/// s_first and s_1st) never share a translation: lrelease drops a disambiguating comment when
/// the source is unique, and QTranslator then matches the same source under another comment.
///
/// The language argument is kept for callers' sake: every caller passes the empty text, and the
/// translators installed on the application alone decide the language. Accessors work from the
/// first moment of start-up, before the database, the preferences or even the application
/// object exist (then they give the defaults), and keep no state.
namespace Translations {

#define BRENMOOR_NAMED_TEXT(name, english, controls) QString name(const QString& language = QString());
#include "texts/NamedTexts.def"
#undef BRENMOOR_NAMED_TEXT

/// One row of the named-text table.
struct NamedText
{
    const char* name;    ///< e.g. "t_racetype"
    const char* english; ///< the English default, exactly as stored
    /// Designed controls that show it, space-separated ("window.control" outside the main window).
    const char* controls;
    QString (*text)(const QString& language);
};

/// Every named text in declaration order (433 rows).
std::span<const NamedText> namedTexts();

/// The row of a name ("t_main"), or nullptr when no text has that name.
const NamedText* findNamedText(QAnyStringView name);

/// The text of a name in the language in force; the empty text for an unknown name.
QString textByName(QAnyStringView name, const QString& language = QString());

} // namespace Translations
