// How a payment card's number is shown where it leaves the screen: on the
// printed page and in the export. By default only its last four digits are
// kept, as card rules ask of receipts and of data handed on; the whole
// number only when asked for.
#ifndef TESSELINK_INVOICE_CARD_NUMBER_H_
#define TESSELINK_INVOICE_CARD_NUMBER_H_

#include <string>
#include <string_view>

namespace tesselink {

// How card numbers are written: by default only their last four digits.
enum class CardNumbers { kLastFour, kFull };

// `number` with every digit but the last four replaced by '*' and every other
// byte kept, so the stored layout shows ("6011 7567 0651 1506" gives
// "**** **** **** 1506"; a number of four digits or fewer stays whole).
std::string maskedCardNumber(std::string_view number);

}  // namespace tesselink

#endif  // TESSELINK_INVOICE_CARD_NUMBER_H_
