// Front matter on any text: the split never fails, and what it gives back is
// made of the text: the body ends the text (line ends made line feeds), and a
// text without a block comes back whole.
#include "fuzztarget.h"

#include "preview/frontmatter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    const FrontMatter result = FrontMatter::extractFrontmatter(text);
    if (result.metadata.isEmpty() && result.content == text)
        return 0;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FUZZ_CHECK(lines.startsWith(QStringLiteral("---")));
    FUZZ_CHECK(lines.endsWith(result.content));
    for (const auto &[key, value] : result.metadata) {
        FUZZ_CHECK(!key.contains(QLatin1Char(':')) && !key.contains(QLatin1Char('\n')));
        FUZZ_CHECK(!value.contains(QLatin1Char('\n')));
        FUZZ_CHECK(lines.contains(key) && lines.contains(value));
    }
    return 0;
}
