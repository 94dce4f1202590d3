.pragma library

// The readouts' value text: toFixed with its classic digit range of 0 to 20. The engine's own
// toFixed now takes up to 100 digits; outside 0 to 20 this throws, so a binding keeps the
// text it showed.
function fixedText(value, decimals) {
    var digits = isNaN(decimals) ? 0 : Math.trunc(decimals)
    if (digits < 0 || digits > 20)
        throw new RangeError("toFixed() digits argument must be between 0 and 20")
    return value.toFixed(digits)
}
