Shader "Game/Unlit" {
Properties {
  _MainTex ("Base", 2D) = "white" { }
  _Color ("Tint", Color) = (1,1,1,1)
}
SubShader {
  Lighting Off Cull Off Fog { Mode Off }
  Pass {
    Color [_Color]
    SetTexture [_MainTex] { combine texture * primary }
  }
}
}
