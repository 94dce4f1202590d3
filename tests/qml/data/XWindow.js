// What the X server holds of a window, read with xwininfo through the test setup.

// Position of the client area on the screen, its size, and whether it is mapped.
function geometry(window) {
    var out = qmlTest.run("xwininfo", ["-id", "" + qmlTest.windowId(window)]).output
    function field(name) {
        var m = out.match(new RegExp(name + ":\\s+(-?\\d+)"))
        return m ? parseInt(m[1]) : NaN
    }
    return { x: field("Absolute upper-left X"), y: field("Absolute upper-left Y"),
             width: field("Width"), height: field("Height"), mapped: out.indexOf("IsViewable") >= 0 }
}
