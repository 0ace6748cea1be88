#pragma once
// What each type of fiscal printer takes, by operation: one place for every decision the
// system makes by printer type. Explicit type lists decide first; a type in none of them is
// decided by its family (FPrnFamilyHas) where a rule names families.
#include <cstdint>
#include <string_view>


namespace kv {

// The two ways a bill's footer is built: a whole bill in one job, or the end of a bill opened
// by an earlier job.
enum class FPrnBillOperation { WholeBill, EndBill };

// How the bill header is filled.
enum class FPrnHeaderRule {
  Configured,       // the configured lines and count
  NoLines,          // no header lines
  ThreeLines,       // the first three configured lines
  ThreeLinesNoFirst,  // three lines, the first of them empty
};

// How the bill footer is filled.
enum class FPrnFooterRule {
  ThreeLines,    // three configured lines; the system number only when the printer prints it
  SystemNumber,  // five configured lines, one of them the system number
  PaymentLines,  // lines of the payments, each with its message code
  Configured,    // the configured footer as it is
};

// How the connection record reaches the server.
struct FPrnConnectionRule {
  bool supported = false;   // false: no server call is made for the type
  uint32_t sentType = 0;    // NTYPE the server is given
  uint32_t baud = 0;        // 0: the configured rate
};

struct FPrnCapabilities {
  FPrnConnectionRule connection;
  bool networkPort = false;  // multiplexer, channel, serial number and host name are sent
  FPrnHeaderRule header = FPrnHeaderRule::Configured;
  FPrnFooterRule wholeBillFooter = FPrnFooterRule::Configured;
  FPrnFooterRule endBillFooter = FPrnFooterRule::Configured;
  bool hashSystemNumber = false;     // the five-line footer's default number line is "#" + number
  bool systemNumberBarcode = false;  // the payment-lines footer adds the number as a barcode
  bool transferPayment = false;      // "przelew" is paid as a card payment
  bool buyerLines = false;           // a receipt prints the buyer in the header
  bool invoices = false;             // prints invoices (with the printer's invoice option on)
  bool invoiceFooterBuyer = false;   // an invoice repeats the buyer in the footer lines
  bool dropsItemDiscount = false;    // a discounted item without the printer's discount option
                                     // goes out without its discount value
  std::string_view fixedIdentifier;  // the item identifier whatever the setting says; empty: none

  FPrnFooterRule Footer(FPrnBillOperation operation) const {
    return operation == FPrnBillOperation::WholeBill ? wholeBillFooter : endBillFooter;
  }
};

// The capabilities of a printer type; a type in no list and no family is refused.
FPrnCapabilities FPrnCapabilitiesOf(uint32_t type);

}  // namespace kv
