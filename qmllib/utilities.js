// Formatting helpers for QML documents: zero padding, compact clock times and byte sizes
// in decimal units. No state is kept between calls.

function padZeros(num, size) {
    var s = num + ""
    while (s.length < size)
        s = "0" + s
    return s
}

function addLeadingZero(str) {
    return padZeros(str, 2)
}

// "h:mm:ss", or "mm:ss" without zero hours when asked; ten hours or more read "+9:59:59".
function secondsToCompactFormat(seconds, hideZeroHours) {
    var hours = parseInt(seconds / 3600)
    var rest = seconds - hours * 3600
    var minutes = parseInt(rest / 60)
    var secs = parseInt(rest - minutes * 60)
    if (hours > 9)
        return "+9:59:59"
    var hourPart = hours > 0 || !hideZeroHours ? hours + "" : ""
    return (hourPart === "" ? "" : hourPart + ":") + addLeadingZero(minutes) + ":" + addLeadingZero(secs)
}

// Powers of 1000: { size, suffix } in the largest unit that keeps the size at least 1.
function convertSize(bytes) {
    var suffix = "B"
    var size = bytes
    var units = [qsTr("B"), qsTr("KB"), qsTr("MB"), qsTr("GB"), qsTr("TB")]
    for (var i = 4; i >= 0; --i) {
        size = bytes / Math.pow(1000, i)
        if (size >= 1) {
            suffix = units[i]
            break
        }
    }
    return { size: size, suffix: suffix }
}

// A number, a blank and the unit; the number in bold markup when a second argument is given.
function sizeFormat(bytes, styledText) {
    var converted = convertSize(bytes)
    var decimals = converted.suffix === "B" ? 0 : 1
    var number = converted.size.toFixed(decimals)
    if (styledText !== undefined)
        number = "<strong>" + number + "</strong>"
    return number + " " + converted.suffix
}
