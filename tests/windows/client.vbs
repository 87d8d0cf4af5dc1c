' A late-bound VBScript client of the registered server: all nine methods by name
' with real arguments, defaults written back into the script's variables, tables in
' and out, objects and collections as arguments, and the error numbers of failures.
' The script host ends with status 0 on an uncaught error, so every check is counted
' and the count is printed and returned.
Option Explicit
On Error Resume Next

Dim failures: failures = 0
Dim o, r

Function Shown(v)
    If IsArray(v) Then
        Shown = "array"
    ElseIf IsObject(v) Then
        Shown = "object"
    ElseIf IsNull(v) Then
        Shown = "Null"
    Else
        Shown = TypeName(v) & " " & CStr(v)
    End If
End Function

Sub Fail(label, text)
    failures = failures + 1
    WScript.Echo "FAIL " & label & ": " & text
End Sub

' The call before succeeded and gave expected, of the same type.
Sub Check(label, actual, expected)
    If Err.Number <> 0 Then
        Fail label, "error " & Err.Number & " " & Err.Description
        Err.Clear
    ElseIf TypeName(actual) <> TypeName(expected) Then
        Fail label, "got " & Shown(actual) & ", expected " & Shown(expected)
    ElseIf Not (IsNull(expected) Or IsEmpty(expected)) Then
        If actual <> expected Then Fail label, "got " & Shown(actual) & ", expected " & Shown(expected)
    End If
End Sub

' The call before failed with the error number expected.
Sub Check_error(label, expected)
    If Err.Number <> expected Then Fail label, "error " & Err.Number & " " & Err.Description & ", expected " & expected
    Err.Clear
End Sub

Set o = CreateObject("dremvale.fendrel")
If Err.Number <> 0 Then
    Fail "CreateObject", Err.Number & " " & Err.Description
    WScript.Echo "failures: " & failures
    WScript.Quit failures
End If

' ---- Day counts ------------------------------------------------------------------------
Dim code
For Each code In Array(2, 3, 4)
    r = Empty: r = o.KXNumber_of_days(DateSerial(2001, 3, 1), DateSerial(2001, 2, 1), code)
    Check "KXNumber_of_days code " & code, r, CInt(28)
Next
For Each code In Array(0, 1, 5, 6, 9)
    r = Empty: r = o.KXNumber_of_days(DateSerial(2001, 3, 1), DateSerial(2001, 2, 1), code)
    Check "KXNumber_of_days code " & code, r, CInt(30)
Next
r = Empty: r = o.kxnumber_of_days(DateSerial(2000, 3, 31), DateSerial(2000, 1, 31), 0)
Check "method names in any case", r, CInt(60)

r = Empty: r = o.KXDay_count_fraction(DateSerial(2001, 4, 1), DateSerial(2001, 1, 1), 0)
Check "day count fraction code 0 is a Single", r, CSng(0.25)
r = Empty: r = o.KXDay_count_fraction(DateSerial(2001, 4, 1), DateSerial(2001, 1, 1), 3)
Check "day count fraction code 3", r, CSng(90 / 365)
r = Empty: r = o.KXDay_count_fraction(DateSerial(2001, 12, 31), DateSerial(2001, 1, 1), 6)
Check "day count fraction code 6", r, CSng(1)
r = Empty: r = o.KXDay_count_fraction(DateSerial(2001, 4, 1), DateSerial(2001, 1, 1), 4, _
                                      DateSerial(2001, 1, 1), DateSerial(2001, 7, 1), 2)
Check "day count fraction code 4 is a Double", r, CDbl(90 / 362)
r = Empty: r = o.KXDay_count_fraction(5, DateSerial(2001, 1, 1), 3)
Check "a d2 below 1000 comes back", r, CInt(5)
r = Null: r = o.KXDay_count_fraction(DateSerial(2001, 4, 1), DateSerial(2001, 1, 1), 7)
Check "code 7 gives Empty", r, Empty
Dim ppd: ppd = Null
r = Empty: r = o.KXDay_count_fraction(DateSerial(2001, 4, 1), DateSerial(2001, 1, 1), 4, ppd, DateSerial(2001, 7, 1), 2)
Check "a Null ppd shows a message and gives Null", r, Null

' ---- Month arithmetic ------------------------------------------------------------------
Dim months, m
months = Array( _
    Array(DateSerial(1999, 1, 31), 1, False, False, "same", 0, DateSerial(1999, 2, 27)), _
    Array(DateSerial(1999, 3, 31), 1, False, False, "same", 0, DateSerial(1999, 4, 30)), _
    Array(DateSerial(1999, 2, 28), 12, False, False, "same", 0, DateSerial(2000, 2, 27)), _
    Array(DateSerial(1999, 1, 31), 1, False, True, "eom", 2, DateSerial(1999, 2, 28)), _
    Array(DateSerial(2000, 1, 31), 1, False, True, "eom", 2, DateSerial(2000, 2, 29)), _
    Array(DateSerial(1999, 1, 15), 2, False, True, "eom", 2, DateSerial(1999, 3, 31)), _
    Array(DateSerial(1999, 1, 15), 2, False, True, "eom", 0, DateSerial(1999, 3, 30)), _
    Array(DateSerial(1999, 1, 15), 2, False, True, "EOM", 2, DateSerial(1999, 3, 15)), _
    Array(DateSerial(1998, 1, 31), -13, False, False, "same", 0, DateSerial(1996, 12, 31)), _
    Array(DateSerial(1998, 1, 2), 3, True, False, "same", 0, DateSerial(1998, 3, 18)), _
    Array(DateSerial(1998, 3, 10), -3, True, False, "same", 0, DateSerial(1997, 12, 17)), _
    Array(DateSerial(1998, 5, 1), 0, True, False, "same", 0, DateSerial(1998, 3, 18)))
For Each m In months
    r = Empty: r = o.KXAddmonth(m(0), m(1), m(2), m(3), m(4), m(5))
    Check "KXAddmonth " & m(0) & " + " & m(1) & " " & m(4) & " " & m(5), r, m(6)
Next

Dim end_of_m, eom_con, cal_con
end_of_m = Null: eom_con = Null: cal_con = Null
r = Empty: r = o.KXAddmonth(DateSerial(1999, 1, 31), 1, False, end_of_m, eom_con, cal_con)
Check "KXAddmonth with Null variables", r, DateSerial(1999, 2, 27)
Check "a Null end_of_m holds False afterwards", end_of_m, False
Check "a Null eom_con holds ""same"" afterwards", eom_con, "same"
Check "a Null cal_con holds 0 afterwards", cal_con, CInt(0)
end_of_m = Null
r = Empty: r = o.KXAddmonth(DateSerial(1999, 1, 31), 1, False, (end_of_m))
Check "a variable in parentheses is passed as a copy", end_of_m, Null
r = Empty: r = o.KXAddmonth(DateSerial(1999, 1, 31), "1", False)
Check "number_months as text", r, DateSerial(1999, 2, 27)
r = Empty: r = o.KXAddmonth(DateSerial(1999, 1, 31), 40000, False)
Check_error "number_months beyond 16 bits", 6

' ---- Coupon dates ----------------------------------------------------------------------
r = Empty: r = o.KXNext_pay_date(DateSerial(2001, 1, 15), DateSerial(2005, 6, 15), 2, False)
Check "KXNext_pay_date", r, DateSerial(2001, 6, 15)
r = Empty: r = o.KXNext_pay_date(DateSerial(2001, 1, 15), DateSerial(2005, 6, 15), 2, False, , , 0)
Check "KXNext_pay_date with cal_con 0 as when omitted", r, DateSerial(2001, 6, 15)
r = Empty: r = o.KXPrevious_pay_date(DateSerial(2001, 1, 15), DateSerial(2005, 6, 15), 2, False)
Check "KXPrevious_pay_date", r, DateSerial(2000, 12, 15)
r = Empty: r = o.KXNext_pay_date(DateSerial(2001, 6, 15), DateSerial(2005, 6, 15), 2, False)
Check "KXNext_pay_date on a coupon date", r, DateSerial(2001, 12, 15)
cal_con = Null
r = Empty: r = o.KXPrevious_pay_date(DateSerial(2001, 1, 20), DateSerial(2001, 3, 10), 12, False, , , cal_con)
Check "KXPrevious_pay_date monthly", r, DateSerial(2001, 1, 10)
Check "a Null cal_con holds 0 after KXPrevious_pay_date", cal_con, CInt(0)

' ---- Adding days -----------------------------------------------------------------------
Dim n
n = 400
r = Empty: r = o.KXAdd_days(DateSerial(1999, 1, 15), n, 0)
Check "KXAdd_days 30/360", r, DateSerial(2000, 2, 25)
Check "n holds the remainder afterwards", n, CInt(10)
n = 400
r = Empty: r = o.KXAdd_days(DateSerial(1999, 1, 15), n, 2)
Check "KXAdd_days actual", r, DateSerial(2000, 2, 19)
Check "n unchanged by actual stepping", n, CInt(400)
n = 400
Call o.KXAdd_days(DateSerial(1999, 1, 15), n, 0)
Check "a statement call writes back too", n, CInt(10)
n = 400
r = Empty: r = o.KXAdd_days(DateSerial(1999, 1, 15), (n), 0)
Check "a copy is not written back", n, CInt(400)

' ---- Business days ---------------------------------------------------------------------
Dim table, row, rule
table = Array( _
    Array(DateSerial(1999, 3, 27), DateSerial(1999, 3, 29), DateSerial(1999, 3, 29), DateSerial(1999, 3, 26), _
          DateSerial(1999, 3, 26), DateSerial(1999, 3, 26), DateSerial(1999, 3, 26)), _
    Array(DateSerial(1999, 3, 28), DateSerial(1999, 3, 29), DateSerial(1999, 3, 29), DateSerial(1999, 3, 26), _
          DateSerial(1999, 3, 26), DateSerial(1999, 3, 29), DateSerial(1999, 3, 29)), _
    Array(DateSerial(1999, 7, 31), DateSerial(1999, 8, 2), DateSerial(1999, 7, 30), DateSerial(1999, 7, 30), _
          DateSerial(1999, 7, 30), DateSerial(1999, 7, 30), DateSerial(1999, 7, 30)), _
    Array(DateSerial(1999, 8, 1), DateSerial(1999, 8, 2), DateSerial(1999, 8, 2), DateSerial(1999, 7, 30), _
          DateSerial(1999, 8, 2), DateSerial(1999, 8, 2), DateSerial(1999, 8, 2)), _
    Array(DateSerial(1999, 5, 1), DateSerial(1999, 5, 3), DateSerial(1999, 5, 3), DateSerial(1999, 4, 30), _
          DateSerial(1999, 5, 3), DateSerial(1999, 4, 30), DateSerial(1999, 5, 3)), _
    Array(DateSerial(2000, 12, 30), DateSerial(2001, 1, 1), DateSerial(2000, 12, 29), DateSerial(2000, 12, 29), _
          DateSerial(2000, 12, 29), DateSerial(2000, 12, 29), DateSerial(2000, 12, 29)), _
    Array(DateSerial(2000, 12, 31), DateSerial(2001, 1, 1), DateSerial(2000, 12, 29), DateSerial(2000, 12, 29), _
          DateSerial(2000, 12, 29), DateSerial(2001, 1, 1), DateSerial(2000, 12, 29)), _
    Array(DateSerial(2000, 1, 1), DateSerial(2000, 1, 3), DateSerial(2000, 1, 3), DateSerial(1999, 12, 31), _
          DateSerial(2000, 1, 3), DateSerial(1999, 12, 31), DateSerial(2000, 1, 3)), _
    Array(DateSerial(1999, 3, 24), DateSerial(1999, 3, 24), DateSerial(1999, 3, 24), DateSerial(1999, 3, 24), _
          DateSerial(1999, 3, 24), DateSerial(1999, 3, 24), DateSerial(1999, 3, 24)))
For Each row In table
    For rule = 0 To 5
        r = Empty: r = o.KXBusiness_day(row(0), True, 0, 0, rule, Array(), Array())
        Check "KXBusiness_day " & row(0) & " rule " & rule, r, row(rule + 1)
    Next
Next
r = Empty: r = o.KXBusiness_day("no date", False, 0, 0, 0, Array(), Array())
Check "no adjustment: pay_date as it came", r, "no date"

' A holiday list may be an array of any shape, a collection, or hold objects.
Class Holder
    Public Data
    Public Default Property Get Value
        If IsObject(Data) Then Set Value = Data Else Value = Data
    End Property
End Class

Dim wednesday: Set wednesday = New Holder
wednesday.Data = DateSerial(1999, 3, 24)
r = Empty: r = o.KXBusiness_day(DateSerial(1999, 3, 24), True, 0, 0, 4, Array(), Array(wednesday))
Check "an object in v_hol counts as its default value", r, DateSerial(1999, 3, 25)

Dim christmas: Set christmas = CreateObject("Scripting.Dictionary")
christmas.Add DateSerial(1990, 12, 25), "Christmas Day"
christmas.Add DateSerial(1990, 12, 26), "Boxing Day"
christmas.Add DateSerial(1990, 1, 1), "New Year"
For Each rule In Array(Array(0, DateSerial(2000, 12, 27)), Array(2, DateSerial(2000, 12, 22)), _
                       Array(4, DateSerial(2000, 12, 27)))
    r = Empty: r = o.KXBusiness_day(DateSerial(2000, 12, 25), True, 0, 0, rule(0), christmas, Array())
    Check "a collection as f_hol, rule " & rule(0), r, rule(1)
Next

Dim grid(1, 1)
grid(0, 0) = DateSerial(1990, 12, 25): grid(1, 0) = DateSerial(1990, 12, 26)
grid(0, 1) = DateSerial(1990, 1, 1): grid(1, 1) = Empty
r = Empty: r = o.KXBusiness_day(DateSerial(2000, 12, 25), True, 0, 0, 0, grid, Array())
Check "a 2-D array as f_hol", r, DateSerial(2000, 12, 27)
r = Empty: r = o.KXBusiness_day(DateSerial(1999, 12, 30), True, 0, 0, 0, Array(0), Array())
Check "f_hol holding 0 makes 30 December a holiday", r, DateSerial(1999, 12, 31)
r = Empty: r = o.KXBusiness_day(DateSerial(1999, 3, 27), True, 0, 0, 0, Empty, Array())
Check_error "a holiday list that is no list", 13

' ---- Cash flows and key figures --------------------------------------------------------
Dim cf
cf = Empty: cf = o.Cashflow(DateSerial(2001, 3, 1), DateSerial(2005, 6, 15), 1, 5, , , , , 2)
Check "Cashflow gives a table", TypeName(cf), "Variant()"
If IsArray(cf) Then
    Check "LBound rows", LBound(cf, 1), CLng(1)
    Check "LBound columns", LBound(cf, 2), CLng(1)
    Check "UBound rows", UBound(cf, 1), CLng(10)
    Check "UBound columns", UBound(cf, 2), CLng(3)
    Check "settlement row date", cf(1, 1), DateSerial(2001, 3, 1)
    Check "settlement row redemption stays Empty", cf(1, 2), Empty
    Check "accrued interest, sign reversed", Round(cf(1, 3), 6), Round(-76 / 360 * 5, 6)
    Check "first payment", cf(2, 1), DateSerial(2001, 6, 15)
    Check "coupon", cf(2, 3), CDbl(2.5)
    Check "maturity row", cf(10, 1), DateSerial(2005, 6, 15)
    Check "redemption", cf(10, 2), CDbl(100)
End If

Dim request(1, 5)
request(1, 1) = 98.5: request(1, 2) = 7: request(1, 3) = False: request(1, 4) = 7: request(1, 5) = 8
Dim figures
figures = Empty: figures = o.Cashflow(DateSerial(2001, 3, 1), DateSerial(2005, 6, 15), 1, 5, , , , , 2, , , , , , , request)
Check "key figures through Cashflow", TypeName(figures), "Variant()"
If IsArray(figures) Then
    Check "key figures: bounds", LBound(figures) & " " & UBound(figures), "1 2"
    Check "key figures: clean price", figures(1), CDbl(98.5)
    Check "key figures: dirty price", figures(2), CDbl(98.5) - cf(1, 3)
End If

' The request is read from row 1, column 1 on: one filled from index 0, or a list, has
' no such cell.
Dim zero_based(0, 4), wrong
zero_based(0, 0) = 98.5: zero_based(0, 1) = 7: zero_based(0, 2) = False: zero_based(0, 3) = 7: zero_based(0, 4) = 8
For Each wrong In Array(Array("a request filled from index 0", zero_based), _
                        Array("a request as a list", Array(98.5, 7, False, 7, 8)))
    figures = o.Cashflow(DateSerial(2001, 3, 1), DateSerial(2005, 6, 15), 1, 5, , , , , 2, , , , , , , wrong(1))
    Check_error wrong(0), 9
Next

Dim row_holder: Set row_holder = New Holder
row_holder.Data = request
figures = Empty: figures = o.Cashflow(DateSerial(2001, 3, 1), DateSerial(2005, 6, 15), 1, 5, , , , , 2, , , , , , , row_holder)
Check "a request row given as an object", figures(1), CDbl(98.5)
Check "the object argument is replaced by its value", TypeName(row_holder), "Variant()"

Dim through(1, 5)
through(1, 1) = 80: through(1, 2) = 7: through(1, 3) = False: through(1, 4) = 4: through(1, 5) = 5
figures = Empty: figures = o.KXCf_keyratios(cf, 100, through, 0, 2)
Check "KXCf_keyratios", TypeName(figures), "Variant()"
If IsArray(figures) Then
    Check "KXCf_keyratios current yield on coupon 10", figures(1), CDbl(12.5)
    Check "KXCf_keyratios current yield on the dirty price", figures(2), 1000 / (80 - cf(1, 3))
End If
Dim omitted_cal, omitted_cpy
omitted_cal = Null: omitted_cpy = Null
figures = Empty: figures = o.KXCf_keyratios(cf, 100, through, omitted_cal, omitted_cpy)
Check "KXCf_keyratios defaults: cal_con", omitted_cal, CInt(0)
Check "KXCf_keyratios defaults: cpy", omitted_cpy, CInt(1)

' ---- Failures --------------------------------------------------------------------------
r = o.KXNumber_of_days(DateSerial(1992, 1, 1), DateSerial(1900, 1, 1), 2)
Check_error "overflow", 6
r = o.KXNumber_of_days(DateSerial(1992, 1, 1), DateSerial(1900, 1, 1), 0)
If Err.Description <> "Overflow" Then Fail "description", Err.Description
Check_error "overflow under 30/360", 6
Dim three(1, 3)
three(1, 1) = 80: three(1, 2) = 7: three(1, 3) = False
r = o.KXCf_keyratios(cf, 100, three)
Check_error "subscript out of range", 9
r = o.KXDay_count_fraction(DateSerial(2001, 4, 1), DateSerial(2001, 1, 1), 4, _
                           DateSerial(2001, 1, 1), DateSerial(2001, 1, 1), 2)
Check_error "division by zero", 11
r = o.KXNumber_of_days("no date", DateSerial(2001, 2, 1), 0)
Check_error "type mismatch", 13
r = o.KXNumber_of_days(Null, DateSerial(2001, 2, 1), 2)
Check_error "invalid use of Null", 94
r = o.KXNumber_of_days(DateSerial(2001, 3, 1), , 2)
Check_error "an omitted required argument", 449
r = o.KXNumber_of_days(DateSerial(2001, 3, 1))
Check_error "omitted trailing required arguments", 449
r = o.KXDay_count_fraction(DateSerial(2001, 4, 1), DateSerial(2001, 1, 1), 4, , DateSerial(2001, 7, 1), 2)
Check_error "an omitted ppd under code 4", 13
r = o.KXNumber_of_days(1, 2, 3, 4)
Check_error "too many arguments", 450
r = o.No_such_method(1)
Check_error "an unknown method", 438

' Defaults stored before a failure stay stored.
cal_con = Null
r = o.KXNext_pay_date(DateSerial(2001, 1, 15), DateSerial(2005, 6, 15), Null, False, , , cal_con)
Check_error "a Null cpy", 94
Check "cal_con stored before the failure", cal_con, CInt(0)

If Err.Number <> 0 Then Fail "a statement without check", Err.Number & " " & Err.Description
WScript.Echo "failures: " & failures
WScript.Quit failures
