// INI text kept line by line: lookups by the classic profile rules and changes that keep every other byte.
#include "Keel/Platform/IniDocument.h"

#include <gtest/gtest.h>

using keel::IniDocument;

// Each value goes under its own key k0, k1 and so on, and is read back from a fresh Parse of the
// serialized text. Whatever quoting Set adds must be undone exactly by Get. The cases cover
// leading and trailing blanks, quote characters, '=', ';', '#', brackets, an empty value, 300
// bytes and bytes that are not valid UTF-8.
TEST(IniDocument, ValuesRoundTripByteForByte) {
  const std::string longValue(300, 'v');
  const std::string values[] = {"plain",
                                "a\tb\tc",
                                "  two leading spaces",
                                "trailing ",
                                "\tleading tab",
                                "Gr\xC3\xBC\xC3\x9F"
                                "e \xF0\x9F\x8E\xB9",
                                "\"quoted\"",
                                "'single'",
                                "\"",
                                "",
                                "a=b=c",
                                "x;y#z[w]",
                                longValue,
                                "\xFF\xFE raw bytes"};
  IniDocument doc;
  int i = 0;
  for (const std::string& v : values)
    ASSERT_TRUE(doc.Set("Values", "k" + std::to_string(i++), v)) << v;
  // reread is built from the text alone, so this checks the written form and not the state held in
  // doc.
  const IniDocument reread = IniDocument::Parse(doc.Serialize());
  // i is 14 after the first loop. It is reset so that k0 pairs with "plain" again and k13 with the
  // raw bytes.
  i = 0;
  for (const std::string& v : values)
    EXPECT_EQ(reread.Get("Values", "k" + std::to_string(i++)), v) << v;
}

TEST(IniDocument, ChangingOneKeyKeepsEveryOtherLineInPlace) {
  const std::string text = "; written by hand\n"
                           "[Audio]\n"
                           "Driver = 1\n"
                           "Unknown=keep me\n"
                           "\n"
                           "[Extra Section]\n"
                           "foo=bar\n"
                           "odd line without equals\n";
  IniDocument doc = IniDocument::Parse(text);
  // Section and key names match ignoring case, so "Driver = 1" is found. The line is then
  // rewritten as "driver=2", in the caller's spelling and with no blanks around '='.
  ASSERT_TRUE(doc.Set("audio", "driver", "2"));
  // A new key in an existing section goes after that section's last key line, ahead of the blank
  // line.
  ASSERT_TRUE(doc.Set("Audio", "Device", "JACK"));
  // A section that does not exist yet is appended at the end, after the line without '=' that
  // Parse kept as it was.
  ASSERT_TRUE(doc.Set("MIDI", "In", "port"));
  EXPECT_EQ(doc.Serialize(), "; written by hand\n"
                             "[Audio]\n"
                             "driver=2\n"
                             "Unknown=keep me\n"
                             "Device=JACK\n"
                             "\n"
                             "[Extra Section]\n"
                             "foo=bar\n"
                             "odd line without equals\n"
                             "[MIDI]\n"
                             "In=port\n");
}

TEST(IniDocument, LookupIgnoresCaseAndBlanksAndTakesTheFirstMatch) {
  const IniDocument doc =
      IniDocument::Parse("[ Main ]\n  Key =  spaced value  \nkey=second\n[main]\nKey=later\n"
                         "[Quoted]\nq=\"  kept  \"\nhalf=\"open\n");
  // Blanks around the header, key and value are trimmed. "MAIN"/"KEY" also match [main] and "key",
  // but the first match in file order wins, so "second" and "later" never come back.
  EXPECT_EQ(doc.Get("MAIN", "KEY"), "spaced value");
  EXPECT_EQ(doc.Get("Quoted", "q"), "  kept  ");
  // Only a pair of double quotes is removed, keeping the blanks inside it. A lone opening quote
  // stays part of the value.
  EXPECT_EQ(doc.Get("Quoted", "half"), "\"open");
  EXPECT_FALSE(doc.Get("Main", "missing").has_value());
  EXPECT_FALSE(doc.Get("Nowhere", "Key").has_value());
  // Sections that differ only in case are listed separately, as written and in file order.
  EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"Main", "main", "Quoted"}));
  EXPECT_EQ(doc.KeyNames("main"), (std::vector<std::string>{"Key", "key"}));
}

TEST(IniDocument, RemovingKeysAndSections) {
  IniDocument doc = IniDocument::Parse("[A]\nx=1\ny=2\nx=3\n[B]\nz=4\n[C]\nw=5\n");
  // RemoveKey matches ignoring case and removes both x lines. Otherwise x=3 would become the first
  // match.
  doc.RemoveKey("A", "X");
  EXPECT_FALSE(doc.Get("A", "x").has_value()); // a duplicate must not surface afterwards
  EXPECT_EQ(doc.Get("A", "y"), "2");
  // The header [B] goes together with every line up to the next header.
  doc.RemoveSection("b");
  EXPECT_EQ(doc.Serialize(), "[A]\ny=2\n[C]\nw=5\n");
}

// Set refuses anything that would break the one-line format: a line break or carriage return in a
// value; '=', a leading '[' or emptiness in a key; ']' or emptiness in a section name.
TEST(IniDocument, RefusesNamesAndValuesThatCannotLiveInOneLine) {
  IniDocument doc = IniDocument::Parse("[S]\nk=v\n");
  EXPECT_FALSE(doc.Set("S", "k", "two\nlines"));
  EXPECT_FALSE(doc.Set("S", "k", "carriage\rreturn"));
  EXPECT_FALSE(doc.Set("S", "a=b", "v"));
  EXPECT_FALSE(doc.Set("S", "[k", "v"));
  EXPECT_FALSE(doc.Set("S", "", "v"));
  EXPECT_FALSE(doc.Set("S]", "k", "v"));
  EXPECT_FALSE(doc.Set("", "k", "v"));
  EXPECT_EQ(doc.Serialize(), "[S]\nk=v\n");
}

// New lines take the line end Parse found, so the new key, the new header and its key all end in
// \r\n.
TEST(IniDocument, NewLinesInACrlfFileUseCrlf) {
  IniDocument doc = IniDocument::Parse("[S]\r\nk=v\r\n");
  EXPECT_EQ(doc.Get("S", "k"), "v");
  doc.Set("S", "n", "w");
  doc.Set("T", "m", "x");
  EXPECT_EQ(doc.Serialize(), "[S]\r\nk=v\r\nn=w\r\n[T]\r\nm=x\r\n");
}

// The byte order mark before the first header does not become part of the section name, and
// Serialize writes it back first.
TEST(IniDocument, AByteOrderMarkHidesNoSectionAndIsKept) {
  IniDocument doc = IniDocument::Parse("\xEF\xBB\xBF[audio]\r\ndriver=1\r\n");
  EXPECT_EQ(doc.Get("audio", "driver"), "1");
  doc.Set("audio", "sr", "48000");
  EXPECT_EQ(doc.SectionNames(), std::vector<std::string>{"audio"});
  EXPECT_EQ(doc.Serialize(), "\xEF\xBB\xBF[audio]\r\ndriver=1\r\nsr=48000\r\n");
}
