// A late-bound JScript client of the registered server. JScript passes numbers,
// strings, Booleans and null; its own arrays and Date objects reach the server as
// objects. Wine's JScript cannot look at a date result directly, so dates come back
// through a day count. Every check is counted; the count is printed and returned.
var failures = 0;

function fail(label, text) {
    failures++;
    WScript.Echo("FAIL " + label + ": " + text);
}

function check(label, call, expected) {
    try {
        var actual = call();
        if (actual !== expected) fail(label, "got " + actual + ", expected " + expected);
    } catch (e) {
        fail(label, "error " + (e.number & 0xFFFF) + " " + e.description);
    }
}

function check_error(label, call, expected) {
    try {
        call();
        fail(label, "no error, expected " + expected);
    } catch (e) {
        if ((e.number & 0xFFFF) !== expected) fail(label, "error " + (e.number & 0xFFFF) + ", expected " + expected);
    }
}

var o = new ActiveXObject("dremvale.fendrel");
var feb1_2001 = 36923, mar1_2001 = 36951, jan1_2001 = 36892, apr1_2001 = 36982;

// Days from a date result to a known date, under actual days.
function days_from(date, serial) { return o.KXNumber_of_days(date, serial, 2); }

check("KXNumber_of_days", function () { return o.KXNumber_of_days(mar1_2001, feb1_2001, 2); }, 28);
check("KXNumber_of_days with text dates", function () { return o.KXNumber_of_days("2001-03-01", "2001-02-01", 0); }, 30);
check("KXDay_count_fraction", function () { return o.KXDay_count_fraction(apr1_2001, jan1_2001, 2); }, 0.25);
check("KXAddmonth", function () { return days_from(o.KXAddmonth(36191, 1, false), 36191); }, 27);
check("KXAddmonth with eom", function () { return days_from(o.KXAddmonth(36191, 1, false, true, "eom", 2), 36191); }, 28);
check("KXNext_pay_date", function () { return days_from(o.KXNext_pay_date(36906, 38518, 2, false), 36906); }, 151);
check("KXAdd_days", function () { return days_from(o.KXAdd_days(36175, 400, 2), 36175); }, 400);

var holidays = new ActiveXObject("Scripting.Dictionary");
holidays.Add(36885, "Christmas Day");
holidays.Add(36886, "Boxing Day");
var none = new ActiveXObject("Scripting.Dictionary");
check("KXBusiness_day with collections", function () {
    return days_from(o.KXBusiness_day(36885, true, 0, 0, 0, holidays, none), 36885);
}, 2);
check_error("a JScript array is no collection here", function () { return o.KXBusiness_day(36885, true, 0, 0, 0, [36885], none); }, 438);

check("Cashflow table", function () {
    var table = new VBArray(o.Cashflow(mar1_2001, 38518, 1, 5, undefined, undefined, undefined, undefined, 2));
    return [table.dimensions(), table.lbound(1), table.ubound(1), table.lbound(2), table.ubound(2),
            table.getItem(10, 2), table.getItem(2, 3), typeof table.getItem(1, 2)].join(" ");
}, "2 1 10 1 3 100 2.5 undefined");

check_error("invalid use of Null", function () { return o.KXNumber_of_days(null, feb1_2001, 2); }, 94);
check_error("type mismatch", function () { return o.KXNumber_of_days("no date", feb1_2001, 0); }, 13);
check_error("overflow", function () { return o.KXNumber_of_days(33604, 2, 2); }, 6);
check_error("an omitted required argument", function () { return o.KXNumber_of_days(mar1_2001); }, 449);

WScript.Echo("failures: " + failures);
WScript.Quit(failures);
