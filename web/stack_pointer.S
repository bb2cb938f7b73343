/* The module's stack pointer for the page's script, which sets it back after leaving a decode
   through DecodeGuard (decode_guard_page.cpp); C++ cannot reach the global. */
	.globaltype	__stack_pointer, i32

	.globl	grivane_stack_get
	.export_name	grivane_stack_get, grivane_stack_get
	.type	grivane_stack_get,@function
grivane_stack_get:
	.functype	grivane_stack_get () -> (i32)
	global.get	__stack_pointer
	end_function

	.globl	grivane_stack_set
	.export_name	grivane_stack_set, grivane_stack_set
	.type	grivane_stack_set,@function
grivane_stack_set:
	.functype	grivane_stack_set (i32) -> ()
	local.get	0
	global.set	__stack_pointer
	end_function
