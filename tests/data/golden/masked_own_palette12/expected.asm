hero_light:
 dc.w	3,2
 dc.b	$55,$50
 dc.b	$A2,$A0
 dc.b	$55,$50

 dc.b	$FF,$F0
 dc.b	$F7,$F0
 dc.b	$FF,$F0

hero_dark:
 dc.w	3,2
 dc.b	$33,$30
 dc.b	$66,$60
 dc.b	$CC,$C0

 dc.b	$FF,$F0
 dc.b	$F7,$F0
 dc.b	$FF,$F0
