Shader "Game/Backdrop" {
Properties {
  _MainTex ("Picture", 2D) = "white" { }
  _Color ("Tint", Color) = (1,1,1,1)
}
SubShader {
  Tags { "Queue" = "Background" }
  Lighting Off Cull Off ZWrite Off Fog { Mode Off }
  Blend SrcAlpha OneMinusSrcAlpha
  Pass {
    Color [_Color]
    SetTexture [_MainTex] { combine texture * primary }
  }
}
}
