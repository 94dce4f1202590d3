import QtQuick 2.5
import QtTest 1.1
import "qrc:/utilities.js" as Utilities

TestCase {
    name: "Utilities"

    function test_padZeros_data() {
        return [
            { tag: "7 to 3", value: 7, size: 3, result: "007" },
            { tag: "already long enough", value: 1234, size: 2, result: "1234" },
            { tag: "a string", value: "5", size: 2, result: "05" },
        ]
    }

    function test_padZeros(data) {
        compare(Utilities.padZeros(data.value, data.size), data.result)
    }

    function test_addLeadingZero() {
        compare(Utilities.addLeadingZero(4), "04")
        compare(Utilities.addLeadingZero(12), "12")
    }

    function test_compactTime_data() {
        return [
            { tag: "hours", seconds: 3725, result: "1:02:05" },
            { tag: "zero hours hidden", seconds: 125, hide: true, result: "02:05" },
            { tag: "zero hours shown", seconds: 125, result: "0:02:05" },
            { tag: "hours kept when hiding zero hours", seconds: 3725, hide: true, result: "1:02:05" },
            { tag: "nine hours", seconds: 35999, result: "9:59:59" },
            { tag: "ten hours", seconds: 36000, result: "+9:59:59" },
            { tag: "fractions dropped", seconds: 61.9, result: "0:01:01" },
        ]
    }

    function test_compactTime(data) {
        compare(Utilities.secondsToCompactFormat(data.seconds, data.hide), data.result)
    }

    function test_sizeFormat_data() {
        return [
            { tag: "999 B", bytes: 999, result: "999 B" },
            { tag: "1000 B", bytes: 1000, result: "1.0 KB" },
            { tag: "1.5 million", bytes: 1500000, result: "1.5 MB" },
            { tag: "zero", bytes: 0, result: "0 B" },
            { tag: "gigabytes", bytes: 2500000000, result: "2.5 GB" },
            { tag: "five thousand terabytes", bytes: 5e15, result: "5000.0 TB" },
            { tag: "bold with false", bytes: 1500, styled: false, result: "<strong>1.5</strong> KB" },
        ]
    }

    function test_sizeFormat(data) {
        compare(data.styled === undefined ? Utilities.sizeFormat(data.bytes) : Utilities.sizeFormat(data.bytes, data.styled),
                data.result)
    }

    function test_convertSizeBelowOne() {
        compare(Utilities.convertSize(0.5), { size: 0.5, suffix: "B" })
    }
}
