sprite_light:
 dc.w	1,1
 dc.b	$FF

sprite_dark:
 dc.w	1,1
 dc.b	$FF
