/*
 * Checks XmlResourceReader against files written to a temporary folder. A successful read lists
 * one node per child of the root element, in document order, each with its name, whether it has a
 * first child, and that child's text. A file that does not parse, or does not exist, makes read
 * return false. nodesOf copies the reader's nodes into plain Node values, and expectNodes compares
 * them field by field, streaming each index into its failure message.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "prefs/XmlResourceReader.h"

namespace {

// The three fields of an XmlResourceNode that the tests compare, kept in a plain struct so that
// expected rows can be written as brace lists.
struct Node
{
    QString name;
    bool hasFirstChild;
    QString value;
};

std::vector<Node> nodesOf(const XmlResourceReader& reader)
{
    std::vector<Node> nodes;
    for (const XmlResourceNode& n : reader.children()) {
        nodes.push_back({n.name, n.hasFirstChild, n.firstChildValue});
    }
    return nodes;
}

void expectNodes(const XmlResourceReader& reader, const std::vector<Node>& expected)
{
    const std::vector<Node> actual = nodesOf(reader);
    // ASSERT stops the test when the counts differ, so the loop never indexes past the shorter
    // vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << i;
        EXPECT_EQ(actual[i].hasFirstChild, expected[i].hasFirstChild) << i;
        EXPECT_EQ(actual[i].value, expected[i].value) << i;
    }
}

} // namespace

TEST(XmlResourceReader, ReadsDirectChildrenAndTheirFirstChild)
{
    TempProgramFolder folder;
    const QString path = folder.writeFile(QStringLiteral("a.xml"),
                                          "<?xml version=\"1.0\"?>\n<anything attr=\"x\">\n"
                                          "  <one> keep  blanks </one>\n"
                                          "  <two>a &amp; b &lt;c&gt;</two>\n"
                                          "  <three><deep>ignored</deep>tail</three>\n"
                                          "  <four>\n    <inner/>\n  </four>\n"
                                          "  <five>   </five>\n"
                                          "  <six><![CDATA[<raw>]]></six>\n"
                                          "  <!-- a comment -->\n"
                                          "  stray text\n"
                                          "  <seven/>\n"
                                          "</anything>\n");
    XmlResourceReader reader;
    ASSERT_TRUE(reader.read(path)) << reader.errorString().toStdString();
    // Only a first child counts. three's first child is the element deep, so its value is empty
    // and tail is not read. four has a first child with an empty value, while five, holding only
    // blanks, has none; one keeps its blanks. Entities and CDATA arrive decoded, and the comment
    // and the stray text appear as nodes of their own.
    expectNodes(reader,
                {
                    {"one", true, " keep  blanks "},
                    {"two", true, "a & b <c>"},
                    {"three", true, ""},
                    {"four", true, ""},
                    {"five", false, ""},
                    {"six", true, "<raw>"},
                    {"#comment", false, ""},
                    {"#text", false, ""},
                    {"seven", false, ""},
                });
}

TEST(XmlResourceReader, DeclaredEncodingIsHonoured)
{
    TempProgramFolder folder;
    // The accented letter is one Latin-1 byte rather than UTF-8, so the expected value comes out
    // only if the declared encoding is applied.
    const QString path = folder.writeFile(QStringLiteral("latin.xml"),
                                          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><p><a>caf\xe9</a></p>");
    XmlResourceReader reader;
    ASSERT_TRUE(reader.read(path)) << reader.errorString().toStdString();
    expectNodes(reader, {{"a", true, QStringLiteral("caf\u00e9")}});
}

TEST(XmlResourceReader, UnreadableFilesGiveAnErrorAndNoNodes)
{
    TempProgramFolder folder;

    const struct
    {
        const char* name;
        const char* content;
    } cases[] = {
        {"truncated", "<p><a>1</a><b>2</b>"},
        {"two roots", "<p><a>1</a></p><q/>"},
        {"empty", ""},
        {"not xml", "just text"},
    };

    for (const auto& c : cases) {
        XmlResourceReader reader;
        // A fresh reader for each case keeps an error or nodes from an earlier case from carrying
        // over; the case name is both the file name and the failure label.
        EXPECT_FALSE(reader.read(folder.writeFile(QString::fromLatin1(c.name), c.content))) << c.name;
        EXPECT_TRUE(reader.hasError()) << c.name;
        EXPECT_TRUE(reader.children().isEmpty()) << c.name;
    }
    // A path that was never written also makes read return false; its error state and nodes are
    // not checked.
    XmlResourceReader reader;
    EXPECT_FALSE(reader.read(folder.filePath(QStringLiteral("absent.xml"))));
}
