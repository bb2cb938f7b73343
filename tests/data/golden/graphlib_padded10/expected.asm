sprite_light:
 dc.w	2,2
 dc.b	$FF,$C0
 dc.b	$FF,$C0

sprite_dark:
 dc.w	2,2
 dc.b	$FF,$C0
 dc.b	$00,$00
