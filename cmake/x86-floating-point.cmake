# 32-bit x86 code computes with SSE2 as 64-bit code does: the x87 unit's extended
# precision would round intermediate results differently and move answers in their last bits.
# With SSE2 no result is kept in excess precision (FLT_EVAL_METHOD is 0), so
# -fexcess-precision=standard would change nothing.
set(X86_FLOATING_POINT_FLAGS "-msse2 -mfpmath=sse")
