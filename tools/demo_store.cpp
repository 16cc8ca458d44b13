// The demo store's generator: the catalogue and the customers it draws from,
// the draws that make the invoices, and the writer of the store's files.
#include "tools/demo_store.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/cp437.h"
#include "date/calendar_date.h"
#include "number/extended.h"
#include "sales/sales_file.h"
#include "store/catalog_maintenance.h"
#include "store/file_stream.h"
#include "store/text_field.h"

namespace tesselink::demo {

// ---------------------------------------------------------------- catalogue

std::vector<CategorySeed> catalogueSeeds() {
  // Position matters here: a category's place in this list is its number in the store, and an
  // item's place is its number on the invoice lines. Adding, removing or moving an entry therefore
  // changes what the same random draws select, and so the invoices. Prices are whole cents, 1495
  // for 14.95.
  return {
      {"Hand Tools",
       "Hammers, saws, wrenches and everything for the workbench.",
       {
           {"Claw hammer, 16 oz, fibreglass handle", 1495, "Forged steel head, anti-vibration grip.",
            "Good seller with the nail assortment."},
           {"Ball-peen hammer, 12 oz", 1150, "For metal work and riveting.", "Hickory handle."},
           {"Crosscut saw, 20 in", 1899, "Hardened teeth, 8 points per inch.", "Blade guard included."},
           {"Adjustable wrench set, 6/8/10 in", 2475, "Chrome vanadium, laser-etched scales.", "Sold as a set only."},
           {"Screwdriver set, 10 pieces", 1299, "Slotted and Phillips, magnetic tips.", ""},
           {"Tape measure, 25 ft", 895, "Auto-lock, belt clip.", "Counter display holds 12.", NameForm::kUnpadded},
           {"Deluxe 40-piece socket and ratchet set, metric and SAE, case", 6950,
            "Quick-release ratchet, 1/4 and 3/8 in drive.", "Lifetime warranty card in the case."},
           {"Utility knife with 5 spare blades", 599, "Retractable blade, zinc body.", ""},
           {"Level, 24 in aluminium", 1745, "Three vials, shock-resistant end caps.", ""},
           {"Pliers trio: slip-joint, long-nose, diagonal", 1995, "Cushion grips.", "Blister pack."},
       }},
      {"Garden",
       "Seeds, hoses, and tools for the yard.",
       {
           {"Garden hose, 50 ft, 5/8 in", 2299, "Kink-resistant, brass couplings.", "Green only this season."},
           {"Hose nozzle, 7 patterns", 799, "Metal body, thumb control.", ""},
           {"Pruning shears, bypass", 1450, "Cuts branches up to 3/4 in.", "Spare spring in the box."},
           {"Leaf rake, 24 tines", 1199, "Steel tines, ash handle.", ""},
           {"Tomato seeds, Brandywine heirloom", 189, "Packet of about 30 seeds.", "Sow indoors in March.",
            NameForm::kUnpadded},
           {"Potting soil, 20 qt", 649, "Peat, perlite and slow-release feed.", ""},
           {"Wheelbarrow, 6 cu ft, steel tray", 8995, "Pneumatic tyre.", "Ships assembled; freight extra."},
           {"Climbing rose 'Crème Brûlée', 2 gal pot", 2495, "Apricot blooms, light fragrance.",
            "Keep the pot moist until planted."},
           {"Bird feeder, cedar", 1875, "Holds 4 lb of seed.", "Hanging chain included."},
       }},
      {"Kitchen",
       "Cookware, cutlery and small appliances.",
       {
           {"Cast-iron skillet, 10 in", 2150, "Pre-seasoned.", "Heavy: pack with care."},
           {"Chef's knife, 8 in, high-carbon steel", 3995, "Full tang, riveted handle.", ""},
           {"Stockpot, 12 qt, stainless", 4450, "Aluminium-clad base, glass lid.", ""},
           {"Wooden spoon set, 4 pieces", 650, "Beech wood.", "", NameForm::kUnpadded},
           {"Drip coffee maker, 10 cups", 2999, "Pause-and-serve, warming plate.", "120 V only."},
           {"Mixing bowls, nested set of 3", 1575, "Tempered glass, microwave safe.", ""},
           {"Pressure cooker, 6 qt, with steamer rack, basket and recipe book", 7495, "Two pressure settings.",
            "Check the gasket before each use; spares in stock."},
           {"Piñata cookie cutters, 6 shapes", 495, "Tin-plated steel.", "Party season item."},
           {"Toaster, 2 slices, wide slots", 2450, "Seven shade settings, crumb tray.", ""},
           {"Measuring cups and spoons, 8 pieces", 899, "Stainless, engraved sizes.", ""},
           {"Salad spinner", 1995, "Pump action, brake button.", ""},
       }},
      {"Paint & Decor",
       "Interior and exterior paint, brushes and wall decor.",
       {
           {"Interior latex paint, 1 gal, eggshell", 2298, "Tinted at the counter.", "One coat covers most."},
           {"Exterior acrylic paint, 1 gal, satin", 2698, "Mildew resistant.", ""},
           {"Paint roller kit, 9 in", 1195, "Frame, two covers, tray.", ""},
           {"Angled sash brush, 2 in", 845, "Nylon and polyester bristles.", ""},
           {"Drop cloth, canvas, 9 x 12 ft", 1799, "Reusable, leak-resistant backing.", ""},
           {"Painter's tape, 1.41 in x 60 yd", 599, "Clean release for 14 days.", "", NameForm::kUnpadded},
           {"Framed print: Café at Night, 16 x 20 in", 4995, "Walnut-stained frame.",
            "Fragile: ship with corner guards."},
           {"Wallpaper paste, 1 lb", 725, "Mixes with cold water.", ""},
       }},
      {"Electrical",
       "Wire, switches, lighting and batteries.",
       {
           {"Extension cord, 25 ft, 3 outlets", 1399, "16 gauge, indoor/outdoor.", ""},
           {"Light bulbs, 60 W, 4 pack", 399, "Soft white.", ""},
           {"Wall switch, single pole, ivory", 179, "15 A, 120 V.", "", NameForm::kUnpadded},
           {"Flashlight, 3 D-cell, with batteries", 1250, "Krypton bulb, floating body.", ""},
           {"Batteries, AA, 8 pack", 699, "Alkaline.", "Counter item: check dates."},
           {"Smoke detector, battery powered", 1595, "Test button, low-battery chirp.", "Recommend one per floor."},
           {"Outdoor motion-sensor floodlight, twin heads, 150 W per lamp", 3895, "Adjustable range and timer.",
            "Bulbs not included."},
           {"Wire nuts, assorted, 100 pieces", 475, "Colour-coded by size.", ""},
       }},
      {"Camping",
       "Tents, stoves and gear for the outdoors.",
       {
           {"Dome tent, 4 person", 11995, "Fibreglass poles, rain fly.", "Display model in aisle 9."},
           {"Sleeping bag, 20 °F", 5495, "Mummy cut, compression sack.", ""},
           {"Camp stove, 2 burners, propane", 6450, "Wind screens, push-button start.", ""},
           {"Cooler, 48 qt", 3299, "Keeps ice for 4 days.", "Drain plug on the side."},
           {"Canteen, 1 qt, aluminium", 895, "Felt cover, shoulder strap.", ""},
           {"Lantern, battery, 12 hours", 2150, "Folding hook.", "", NameForm::kUnpadded},
           {"Pocket knife, 7 functions, Zürich pattern", 2875, "Stainless blades, red scales.",
            "Engraving available on request."},
       }},
  };
}

std::string storedItemName(const ItemSeed& seed) {
  // Convert before measuring: an accented letter is two bytes in UTF-8 and one in code page 437.
  // Padded first, the name with "Crème Brûlée" would end up three characters short of the width.
  std::string name = utf8ToCp437(seed.name);
  // The size test also protects the long names, since resize would cut them down to the width.
  if (seed.form == NameForm::kPadded && name.size() < kDemoItemNameWidth) name.resize(kDemoItemNameWidth, ' ');
  return name;
}

namespace {

// Turns the seeds into store records, keeping their order. For each category, items and priceCents
// grow together, so one index serves both.
std::vector<DemoCategory> buildCatalogue() {
  std::vector<DemoCategory> categories;
  for (const CategorySeed& seed : catalogueSeeds()) {
    DemoCategory category;
    // Category names and notes go in without conversion, unlike the item texts below, so they must
    // stay plain ASCII or be passed through utf8ToCp437 first.
    setFieldText(category.header.name, seed.name);
    setFieldText(category.header.notes[0], seed.note);
    setFieldText(category.header.notes[1], "Prices checked with the suppliers' spring lists.");
    for (const ItemSeed& item : seed.items) {
      const std::string name = storedItemName(item);
      const std::string description = utf8ToCp437(item.description);
      const std::string detail = utf8ToCp437(item.detail);
      // The category being built is not in the list yet, so categories.size() is its own index,
      // while items count from 1. The first Garden item gets 1000 + 37 * 1 and 1, that is "Stock
      // number 1037-1."
      const std::string stock = "Stock number " + std::to_string(1000 + 37 * categories.size()) + "-" +
                                std::to_string(category.items.size() + 1) + ".";
      category.items.push_back(
          makeCatalogItem(name, {description, detail, stock, ""}, centsToDecimal(item.priceCents)));
      // The price is kept a second time as whole cents so that invoiceTotal can add in integers
      // instead of reading the decimal back.
      category.priceCents.push_back(item.priceCents);
    }
    // addLines draws item numbers below this count and invoiceTotal uses them to index priceCents,
    // so it must equal the number of items.
    category.header.itemCount = static_cast<std::uint16_t>(category.items.size());
    categories.push_back(category);
  }
  // The records are complete in memory at this point; writeDemoStore later replays them one item
  // at a time.
  return categories;
}

// ----------------------------------------------------------------- invoices

struct Place {
  std::string_view city;
  // Compared with kHomeState in invoiceTotal, so this decides whether the sale is taxed.
  std::string_view state;
  // The first three digits; buildInvoices draws the last two, so "191" can become "19107".
  std::string_view zipPrefix;
  std::string_view areaCode;
};

// The first entry is the fixed address of invoice 0 and has to stay in the home state for that
// sale to be a local, taxed one. Four of the ten places are in PA, so roughly four invoices in ten
// carry tax.
constexpr std::array<Place, 10> kPlaces = {{
    {"Philadelphia", "PA", "191", "215"},
    {"Pittsburgh", "PA", "152", "412"},
    {"Harrisburg", "PA", "171", "717"},
    {"Lancaster", "PA", "176", "717"},
    {"Camden", "NJ", "081", "609"},
    {"Buffalo", "NY", "142", "716"},
    {"Cleveland", "OH", "441", "216"},
    {"Wilmington", "DE", "198", "302"},
    {"Baltimore", "MD", "212", "410"},
    {"San Jose", "CA", "951", "408"},
}};

// UTF-8 like the catalogue; buildInvoices converts the joined name. Use only letters that code
// page 437 has.
constexpr std::array<std::string_view, 16> kFirstNames = {
    "Maria",   "James", "José",   "Renée", "François", "Zoë",   "Jürgen", "Patricia",
    "Michael", "Linda", "Robert", "Ana",   "William",  "Agnès", "David",  "Susan",
};
constexpr std::array<std::string_view, 16> kLastNames = {
    "Muñoz",  "Müller", "Peña",  "Smith",   "Johnson",  "O'Brien", "Kowalski", "Nguyen",
    "García", "Brown",  "Davis", "Lefèvre", "Schröder", "Miller",  "Ibáñez",   "Wilson",
};
// Stored without conversion, so ASCII only.
constexpr std::array<std::string_view, 10> kStreets = {
    "Maple Avenue",  "Chestnut Street", "Walnut Lane",     "Ridge Road",    "Elm Court",
    "Market Street", "Old York Road",   "Lincoln Highway", "Spruce Street", "Orchard Drive",
};

// Payment bits as the invoices carry them: mostly one method, a few with two
// bits where the screen shows the first (0x06 COD, 0x0C money order) or the
// card (0x11).
constexpr std::array<std::uint8_t, 12> kPaymentChoices = {
    kPayCheck,
    kPayCheck,
    kPayCod,
    kPayMoneyOrder,
    kPayCash,
    kPayCash,
    kPayCreditCard,
    kPayCreditCard,
    kPayCreditCard,
    kPayCheck | kPayCreditCard,
    kPayCod | kPayMoneyOrder,
    kPayMoneyOrder | kPayCash,
};

// Returns text rather than a number so that leading zeros survive: draws of 0 and 7 give "07".
// Each character costs one draw.
std::string digits(DemoRandom& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random.below(10));
  return text;
}

// `pattern` with every '#' replaced by a random digit, drawn from left to
// right.
std::string withDigits(DemoRandom& random, std::string_view pattern) {
  std::string text(pattern);
  for (char& c : text) {
    // Only a '#' costs a draw; fixed digits and blanks stay as they are. "6011 #### #### ####"
    // takes 12 draws and keeps its first group.
    if (c == '#') c = static_cast<char>('0' + random.below(10));
  }
  return text;
}

// A card number in the grouping of its type (the index into cardNames).
std::string cardNumber(DemoRandom& random, std::uint16_t cardType) {
  // The patterns differ in how many digits they draw, 15 for type 0 but 13 for type 2, so changing
  // one shifts every later draw of the store. The default serves type 4, the last of kCardNames.
  switch (cardType) {
    case 0: return withDigits(random, "4### #### #### ####");
    case 1: return withDigits(random, "5### #### #### ####");
    case 2: return withDigits(random, "37## ###### #####");
    case 3: return withDigits(random, "6011 #### #### ####");
    default: return withDigits(random, "30## ###### ####");
  }
}

}  // namespace

// The stored total: the subtotal plus the tax rounded to the cent, half a
// cent up, as the till rang it up. Amounts are whole cents throughout.
DecimalNumber invoiceTotal(const Invoice& invoice, const std::vector<DemoCategory>& categories, int taxPercent) {
  // Adds up the used lines only. Each line's category and item must be valid indexes into the
  // given categories, as addLines makes them; there is no range check. An invoice without lines
  // totals zero.
  std::int64_t subtotalCents = 0;
  for (int i = 0; i < usedLineCount(invoice); ++i) {
    const InvoiceLine line = invoice.lines[i];
    subtotalCents += std::int64_t{categories[line.category].priceCents[line.item]} * line.quantity;
  }
  std::int64_t taxCents = 0;
  // Adding 50 before the integer division rounds half a cent up. A subtotal of 475 at 6 percent
  // gives 2850, then 2900 / 100 = 29 cents for an exact 28.5, and a total of 5.04. Sales to other
  // states keep a tax of zero.
  if (fieldText(invoice.state) == kHomeState) taxCents = (subtotalCents * taxPercent + 50) / 100;
  return centsToDecimal(subtotalCents + taxCents);
}

// Each line takes four draws in a fixed order: category, item, bulk or not, quantity. The category
// comes first because its item count bounds the item draw. Neither the catalogue nor a category
// may be empty, as below() needs a bound above zero, and lineCount must fit the invoice's line
// array.
void addLines(Invoice& invoice, DemoRandom& random, const std::vector<DemoCategory>& categories, int lineCount) {
  invoice.lineCount = static_cast<std::uint16_t>(lineCount);
  for (int i = 0; i < lineCount; ++i) {
    InvoiceLine line;
    line.category = static_cast<std::uint16_t>(random.below(static_cast<std::uint32_t>(categories.size())));
    line.item = static_cast<std::uint16_t>(random.below(categories[line.category].header.itemCount));
    // Mostly a few pieces; now and then a bulk order of three digits.
    line.quantity = static_cast<std::uint16_t>(random.below(20) == 0 ? random.between(100, 250) : random.between(1, 6));
    invoice.lines[i] = line;
  }
}

namespace {

// The first invoice the operator sees carries the catalogue's two longest
// names on its second and fourth lines, so the demo opens on list lines
// whose names are cut to the list and item windows that show them whole.
void showOverLongNames(Invoice& invoice, const std::vector<DemoCategory>& categories) {
  // Only lines that exist may be replaced: the fourth needs at least four lines and the second at
  // least two. Three lines give one long name, a single line none.
  const int wanted = invoice.lineCount >= 4 ? 2 : invoice.lineCount >= 2 ? 1 : 0;
  int filled = 0;
  // Tries lengths from the longest the field can hold down to just above the padded width, so the
  // longest names are found first. Among equal lengths the earlier catalogue entry wins: the
  // 60-character socket set comes before the floodlight of the same length. All three loops stop
  // once enough lines are filled.
  for (std::size_t length = sizeof(CatalogItem::name) - 1; length > kDemoItemNameWidth && filled < wanted; --length) {
    for (std::size_t c = 0; c < categories.size() && filled < wanted; ++c) {
      for (std::size_t i = 0; i < categories[c].items.size() && filled < wanted; ++i) {
        if (fieldText(categories[c].items[i].name).size() != length) continue;
        // As filled goes 0, 1 the index goes 1, 3, the second and fourth lines. The quantity drawn
        // by addLines stays.
        InvoiceLine& line = invoice.lines[1 + 2 * filled++];
        line.category = static_cast<std::uint16_t>(c);
        line.item = static_cast<std::uint16_t>(i);
      }
    }
  }
}

// Used for both the invoice totals and the configured tax rate, so the two agree.
constexpr int kTaxPercent = 6;

std::vector<Invoice> buildInvoices(const std::vector<DemoCategory>& categories) {
  // One generator serves all the invoices in turn. Adding, dropping or reordering a draw anywhere
  // in the loop changes everything drawn after it, and with it the bytes of the sales file.
  DemoRandom random(0x7E55E11A4D3D0ULL);
  std::vector<Invoice> invoices;
  // Each invoice falls 0 to 4 days after the one before, the first counted
  // from 4 January 1993.
  CalendarDate date(1, 4, 1993);
  for (int index = 0; index < kDemoInvoiceCount; ++index) {
    // Starts zeroed, so an invoice not paid by card keeps zero in its card fields.
    Invoice invoice{};
    // The step comes before the date is used, so the first invoice falls on 4 to 8 January. A step
    // of 0 puts two invoices on the same day, and dates never go backwards.
    date.addDays(random.between(0, 4));
    invoice.date = toStoredDate(date);
    invoice.invoiceNumber = kFirstInvoiceNumber + static_cast<std::uint32_t>(index);

    // One draw per statement: the operands of + are evaluated in no fixed
    // order (g++ for x86-64 and for arm64 differ), and every platform must
    // draw in the same order to write the same bytes.
    const std::string_view firstName = random.pick(kFirstNames);
    const std::string_view lastName = random.pick(kLastNames);
    setFieldText(invoice.customerName, utf8ToCp437(std::string(firstName) + " " + std::string(lastName)));
    const int houseNumber = random.between(10, 9899);
    const std::string_view street = random.pick(kStreets);
    setFieldText(invoice.address, std::to_string(houseNumber) + " " + std::string(street));
    // The first invoice the operator sees is a local card sale.
    const Place& place = index == 0 ? kPlaces[0] : random.pick(kPlaces);
    setFieldText(invoice.city, place.city);
    setFieldText(invoice.state, place.state);
    setFieldText(invoice.zip, std::string(place.zipPrefix) + digits(random, 2));
    setFieldText(invoice.phone, "(" + std::string(place.areaCode) + ") 555-" + digits(random, 4));

    // Invoice 0 takes no draw here, nor for its place above; its values are fixed.
    invoice.paymentFlags = index == 0 ? kPayCreditCard : random.pick(kPaymentChoices);
    // Tests the bit, not the whole value, so check plus card also gets card details.
    if (invoice.paymentFlags & kPayCreditCard) {
      const auto cardType = static_cast<std::uint16_t>(random.below(kCardNameCount));
      invoice.cardType = cardType;
      setFieldText(invoice.cardNumber, cardNumber(random, cardType));
      invoice.expirationMonth = static_cast<std::uint8_t>(random.between(1, 12));
      invoice.expirationYear = static_cast<std::uint8_t>(random.between(94, 98));
    }

    // Drawn for every invoice, even for the two whose count is replaced just below.
    int lineCount = random.between(1, 8);
    if (index == kFullInvoiceIndex) lineCount = kMaxInvoiceLines;
    if (index == kEmptyInvoiceIndex) lineCount = 0;
    addLines(invoice, random, categories, lineCount);
    // Must come after addLines, which sets the line count and would overwrite these lines, and
    // before the total, which has to price the replaced items.
    if (index == 0) showOverLongNames(invoice, categories);
    invoice.total = invoiceTotal(invoice, categories, kTaxPercent);
    invoices.push_back(invoice);
  }
  return invoices;
}

// The order is the meaning of cardType: cardNumber picks its pattern by the same index, so reorder
// both together.
constexpr std::array<std::string_view, kCardNameCount> kCardNames = {"Visa", "MasterCard", "American Express",
                                                                     "Discover", "Diners Club"};

}  // namespace

// -------------------------------------------------------------- whole store

DemoStore buildDemoStore() {
  DemoStore store;
  setFieldText(store.config.homeState, kHomeState);
  for (int k = 0; k < kCardNameCount; ++k) setFieldText(store.config.cardNames[k], kCardNames[k]);
  store.config.paymentMethods = kPayCheck | kPayCod | kPayMoneyOrder | kPayCash | kPayCreditCard;
  store.config.taxRate = centsToDecimal(kTaxPercent);  // 6 / 100
  // The catalogue comes first because the invoices draw their lines from it and are priced by it.
  store.categories = buildCatalogue();
  store.invoices = buildInvoices(store.categories);
  // What the upkeep leaves: one category created per entry, the last current.
  store.config.categoryCount = static_cast<std::uint16_t>(store.categories.size());
  // Needs at least one category, since the subtraction would otherwise wrap round. With six
  // categories the count is 6 and the current one 5.
  store.config.currentCategory = static_cast<std::uint16_t>(store.categories.size() - 1);
  return store;
}

namespace {

// The size a file must have once written, to tell a complete store from one
// cut short by a full disk.
bool hasSize(const std::string& name, std::uintmax_t size) {
  // With an error code, file_size does not throw for a missing file; the code is set and the
  // answer is false. The name is relative, so this only works while the current directory is the
  // store's.
  std::error_code error;
  return std::filesystem::file_size(name, error) == size && !error;
}

}  // namespace

Status writeDemoStore(const DemoStore& store, const std::string& directory) {
  std::error_code code;
  // Creating first and looking at EEXIST afterwards covers both the new and the existing
  // directory. errno is read before is_empty runs, which could change it. An empty plain file also
  // counts as empty here, but the chdir below then fails.
  if (::mkdir(directory.c_str(), 0777) != 0 &&
      !(errno == EEXIST && std::filesystem::is_empty(directory, code) && !code)) {
    return Status::failure(directory + " exists and is not an empty directory, or cannot be made");
  }
  const std::filesystem::path previous = std::filesystem::current_path(code);
  // If the old directory could not be determined there would be no way back, so chdir is not even
  // tried.
  if (code || ::chdir(directory.c_str()) != 0) return Status::failure("cannot work in " + directory);

  // Works on a copy counted up from zero, because createCategory registers each category as it
  // goes; starting from the store's final count would number the files wrongly.
  StoreConfig config = store.config;
  config.categoryCount = 0;
  config.currentCategory = 0;
  FileStream categoryStream;
  Category current;
  bool complete = true;
  for (const DemoCategory& seed : store.categories) {
    createCategory(categoryStream, config, current);
    current.header = seed.header;
    // The seed's count already includes the items about to be added, 10 for Hand Tools, so addItem
    // has to start from none.
    current.header.itemCount = 0;
    // addItem answers 1 for success. After the first failure the && skips every further addItem
    // and size check, while the remaining categories are still created and saved.
    for (const CatalogItem& item : seed.items) complete = complete && addItem(current, item) == 1;
    saveCategory(categoryStream, config, current);
    // Judges the saved file by its size on disk: the Garden file must be one header plus nine item
    // records.
    complete = complete && hasSize(categoryFileName(config.currentCategory),
                                   sizeof(CategoryHeader) + sizeof(CatalogItem) * seed.items.size());
  }
  // Written after the loop, when the category count and current category have their final values.
  writeConfig(config);
  complete = complete && hasSize(kConfigFileName, sizeof(StoreConfig));
  // The sales file is attempted only if everything before it succeeded.
  complete = complete && writeSalesFile(store.invoices) &&
             hasSize(kSalesFileName, kSalesHeaderSize + sizeof(Invoice) * store.invoices.size());

  // Go back before reporting, on failure too, so the caller's relative paths still work. Files
  // already written stay behind after a failure, and a second try in that directory is then
  // refused as not empty.
  if (::chdir(previous.c_str()) != 0) complete = false;
  if (!complete) return Status::failure("could not write every file of the store in " + directory);
  return Status::ok();
}

}  // namespace tesselink::demo
