/*
 * Runs both report forms over one small set of figures. someFigures builds a single invoice whose
 * subtotal is absent, so one amount falls out of the sums, and copies its totals into a state and
 * a payment kind beside one item. The text test then measures every line and the largest bar, and
 * the HTML test searches for markup that must not survive.
 */
#include "report/report_output.h"

#include <gtest/gtest.h>

#include <string>

namespace tesselink {
namespace {

// Figures with a month, a state, a payment kind and an item whose texts
// need escaping in HTML, and with one amount too large to sum.
ReportFigures someFigures() {
  ReportFigures figures;
  figures.stores.push_back(StoreRead{"shop", 1, 1});
  figures.firstDate = figures.lastDate = ReportDate{1993, 1, 6};
  const InvoiceCents invoice{std::nullopt, 105, 1755};
  figures.all.add(invoice);
  figures.months.add(1993, 1, invoice);
  // The state and the payment copy figures.all, so they come after the invoice was added to it.
  figures.states.push_back(GroupSums{"<&", figures.all});
  figures.payments.push_back(GroupSums{"Cash", figures.all});
  figures.topItems.push_back(ItemSales{1, 2, "<script>alert(1)</script>\"'", "Tools & more", 3, CentsSum{1650, 0}});
  return figures;
}

TEST(ReportText, FitsEightyColumnsAndDrawsTheBarsAsTheLocaleAllows) {
  const ReportFigures figures = someFigures();
  for (const BarGlyphs glyphs : {BarGlyphs::kBlocks, BarGlyphs::kHashes}) {
    const std::string text = reportText(figures, glyphs);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::size_t characters = 0;
      // Counts every byte but UTF-8 continuation bytes (10xxxxxx), so a full block of three bytes
      // is one character.
      for (std::size_t i = start; i < end; ++i) characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
      EXPECT_LE(characters, 80u) << text.substr(start, end - start);
    }
    EXPECT_NE(text.find("1 amounts too large to sum"), std::string::npos) << text;
    // The largest month's bar is whole: 16 characters.
    std::string bar;
    for (int i = 0; i < 16; ++i) bar += glyphs == BarGlyphs::kBlocks ? "\u2588" : "#";
    // The line end after the bar catches one that is too long.
    EXPECT_NE(text.find("17.55 " + bar + "\n"), std::string::npos) << text;
  }
}

TEST(ReportHtml, EscapesEveryStoreTextAndFetchesNothing) {
  const std::string html = reportHtml(someFigures());
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<&"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;"), std::string::npos);
  EXPECT_NE(html.find("Tools &amp; more"), std::string::npos);
  EXPECT_NE(html.find("&lt;&amp;"), std::string::npos);
  // Holds for the report's own markup too, not just for the store texts.
  EXPECT_EQ(html.find("http"), std::string::npos);
  EXPECT_EQ(html.find("url("), std::string::npos);
  EXPECT_NE(html.find("1 amounts too large to sum"), std::string::npos);
}

}  // namespace
}  // namespace tesselink
