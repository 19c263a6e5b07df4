#pragma once

#include <optional>
#include <string_view>

namespace velmora::subtitle {

/// What a number may look like besides the decimal forms every reader takes
/// ("-12", "+7", "2.5", ".5", "5.", "1e-3", "2E+05").
struct NumberSyntax {
  /// Every Unicode decimal digit (full-width, Arabic-Indic, ...) stands for
  /// its ASCII digit, as in Style lines that users' tools wrote.
  bool any_digits = false;
  /// Whole numbers in the bases Tcl reads: "0x1F", "0o17", "0b101" (either
  /// letter case, signed or not), as the window's fields take them.
  bool radix_prefixes = false;
};

/// A whole number: an optional sign and digits, nothing around them.
/// Nothing when the text is no whole number or lies beyond long long.
std::optional<long long> read_integer(std::string_view text, NumberSyntax syntax = {});

/// A real number: the whole numbers of read_integer, a decimal number with
/// a point and an exponent, or inf, infinity and nan in any letter case,
/// each with an optional sign; nothing around it. A value beyond the double
/// range is infinite and one below it zero, with its sign, however many
/// digits spell it; every other value is the nearest double.
std::optional<double> read_real(std::string_view text, NumberSyntax syntax = {});

}  // namespace velmora::subtitle
