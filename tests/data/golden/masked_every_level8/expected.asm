sprite_light:
 dc.w	1,1
 dc.b	$16

 dc.b	$3E

sprite_dark:
 dc.w	1,1
 dc.b	$0E

 dc.b	$3E
