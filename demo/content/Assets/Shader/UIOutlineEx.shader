Shader "korvane/UI/OutlineEx"
{
  SubShader { Pass { } }
}
